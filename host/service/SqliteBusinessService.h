#pragma once

#include "host/service/BusinessService.h"

#include <QString>

#include <memory>

class ParamDocument;
class SqliteDatabase;

// The host's business service on an SQLite database file: the account filter
// methods ("KMSXWH_ywlbList", "KMSXWH_List", "KMSXWH_Item", "KMSXWH_Add_cg",
// "KMSXWH_Edit_cg", "KMSXWH_Del_cg"), the chart of accounts that the record
// dialog looks codes up in ("KMSXWH_kmList"), the current user's rights, the
// host's dictionaries and the database date.
//
// Every value from a parameter document reaches SQLite as a bound parameter.
// Each write runs in one transaction and checks everything first (rights,
// the document, the category, the direction, the account code, the key), so
// a refused or failed call changes nothing. Several instances, in one
// process or several, may share one file: the database runs in WAL mode
// with a busy timeout, and each call sees what the others committed.
//
// Lives in one thread; the calls are not reentrant.
class SqliteBusinessService final : public BusinessService
{
public:
    // Failure codes of `call`, all negative.
    enum Code {
        BadDocument = -1, // malformed parameter document, missing or malformed value, unknown method
        NoRight = -2, // the current user may not do this
        BadValue = -3, // a value that breaks a rule: category, direction, account code
        Duplicate = -4, // a record with that key exists already
        Gone = -5, // the record to read, change or delete is not there
        DatabaseFailed = -6,
    };

    // The window name under which rights on the account filter maintenance
    // are kept: the object name of its window.
    static const QString kKmsxwhWindow;
    // The user a host works as when it names none.
    static const QString kDefaultUser;

    // Opens the file (created when missing) and brings its schema up to date.
    // Throws EDatabaseError when the file cannot be opened, is no database,
    // or is of a newer version than this program.
    SqliteBusinessService(const QString& path, const QString& userCode);
    ~SqliteBusinessService() override;

    // Whether this open found a database without any schema (a new file): the
    // host then fills it with createDemoData().
    bool createdSchema() const { return m_createdSchema; }
    // Fills a new database with demo data: business categories, the chart of
    // account codes, filter records, users and their rights, dictionaries.
    // One transaction; throws EDatabaseError when there are categories already.
    void createDemoData();

    QString currentUser() const { return m_user; }
    void setCurrentUser(const QString& userCode) { m_user = userCode; }

    // Upkeep of the host's data. These throw EDatabaseError on failure.
    void addCategory(qint64 number, const QString& name);
    void addAccount(const QString& code, const QString& name, int level);
    void addUser(const QString& code, const QString& name);
    void setFormGrant(const QString& userCode, const QString& windowName, int grant);
    void addDictionaryItem(const QString& dictionary, const QString& code, const QString& caption, int order);

    int call(const QString& method, const QString& params, QString& result, QString& error) override;
    int formGrant(const QString& windowName) override;
    int dictionary(const QString& name, QStringList& codes, QStringList& captions) override;
    double databaseDate() override;

private:
    struct Key;
    int listCategories(QString& result);
    int listAccounts(QString& result);
    int listRecords(const ParamDocument& params, QString& result, QString& error);
    int readRecord(const ParamDocument& params, QString& result, QString& error);
    int addRecord(const ParamDocument& params, QString& error);
    int editRecord(const ParamDocument& params, QString& error);
    int deleteRecord(const ParamDocument& params, QString& error);

    int checkRight(int bit, QString& error);
    int readKey(const ParamDocument& params, const char* directionName, const char* codeName, Key& key,
        QString& error);
    int checkCategory(qint64 ywlb, QString& error);
    int checkWritable(const Key& key, QString& error);
    bool categoryExists(qint64 number);
    bool recordExists(const Key& key);

    std::unique_ptr<SqliteDatabase> m_db;
    QString m_user;
    bool m_createdSchema = false;
};
