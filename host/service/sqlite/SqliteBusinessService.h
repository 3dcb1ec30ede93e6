#pragma once

#include "host/service/StoredBusinessService.h"

#include <QString>

#include <memory>

class SqliteDatabase;
class SqliteStorage;

// The host's business service on an SQLite database file: one computer, no
// set-up. Every value from a parameter document reaches SQLite as a bound
// parameter. Several instances, in one process or several, may share one
// file: the database runs in WAL mode with a busy timeout, and each call sees
// what the others committed.
class SqliteBusinessService final : public StoredBusinessService
{
public:
    // What a new database holds besides the schema and its first user.
    enum class NewDatabase {
        Bare, // nothing: the caller fills it through the upkeep methods
        DemoData, // business categories, the chart of account codes, filter
                  // records, a second user, rights and dictionaries
    };

    // Opens the file, making a new database when there is none (see
    // ServiceDatabaseFile), and brings its schema up to date. Throws
    // EDatabaseError when the file cannot be opened, is no database of ours,
    // is damaged, or is of a newer version than this program.
    SqliteBusinessService(
        const QString& path, const QString& userCode, NewDatabase contents = NewDatabase::Bare);
    ~SqliteBusinessService() override;

    // Whether this open made the database.
    bool createdDatabase() const { return m_createdDatabase; }
    // Keeps a copy of the database as it is now, the last good copy that the
    // message for a damaged file points to, unless the copy is less than a
    // day old. Throws EDatabaseError.
    void saveLastGoodCopy();

    // Upkeep of the host's data. These throw EDatabaseError on failure.
    void addCategory(qint64 number, const QString& name);
    void addAccount(const QString& code, const QString& name, int level);
    void addUser(const QString& code, const QString& name);
    // Gives the user a password (kept only as its Argon2id hash); from then
    // on the user signs in with it. Refuses an empty password and an
    // unknown user.
    void setPassword(const QString& userCode, const QString& password);
    // Whether `password` lets `user` in. A user without a password gets in
    // by name alone, with the password left empty: a typed one is answered
    // NoPassword, so that a password meant for someone else never signs in
    // the name left in the window. A disabled user, and one whose right to
    // view the account filter records is withheld, stay out.
    struct Authentication
    {
        // Disabled and NoView only for the right password: they tell nothing
        // to someone who does not know it.
        enum class Answer { Accepted, Refused, NoPassword, Disabled, NoView };
        Answer answer = Answer::Refused;
        // The user's code as the database spells it (the name is matched
        // without regard to case); empty unless accepted.
        QString userCode;
    };
    // An unknown user and a wrong password are refused in about the same time.
    Authentication authenticate(const QString& user, const QString& password);
    void setFormGrant(const QString& userCode, const QString& windowName, int grant);
    void addDictionaryItem(const QString& dictionary, const QString& code, const QString& caption, int order);

    using StoredBusinessService::formGrant;

private:
    struct Opened
    {
        std::unique_ptr<SqliteStorage> storage;
        bool created = false;
    };
    SqliteBusinessService(Opened opened, const QString& userCode);
    static Opened open(const QString& path, NewDatabase contents);
    static void writeDemoData(SqliteDatabase& db);
    SqliteDatabase& db();

    bool m_createdDatabase = false;
};
