#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class PgConnection;

// An administrator's upkeep of a business database on a PostgreSQL server:
// the data the methods do not write (categories, the chart of accounts,
// dictionaries) and the people who may sign in. Needs a connection of a
// role that owns the tables and may create roles. Every call throws a
// StorageError on failure; names and passwords only ever reach the server
// as parameters or quoted by libpq.
class PgAdministration
{
public:
    explicit PgAdministration(PgConnection& db) : m_db(db) { }

    void addCategory(qint64 number, const QString& name);
    void addAccount(const QString& code, const QString& name, int level);
    void addRecord(qint64 ywlb, int jdfx, const QString& km);
    void addDictionaryItem(const QString& dictionary, const QString& code, const QString& caption, int order);

    // What is done to a login role that is there already: a role belongs to
    // the whole server, and may be someone's own (with another password,
    // other rights, in other databases).
    enum class ExistingRole {
        Keep, // left exactly as it is: password, attributes, memberships
        Reset, // given the new password and exactly the rights asked for
    };
    // What addPerson did to the role.
    enum class RoleChange { Created, Kept, Reset };

    // A person: a login role with their password (sent as a SCRAM verifier
    // made here, so that the password never travels or lands in a log in the
    // clear; none when empty), their name in the user list, and their rights
    // as memberships: ql_view always, ql_edit for bit 0 of `grant`, ql_delete
    // for bit 1, and ql_admin (who administers the people in the program)
    // for kAdministrator. A role that is a superuser or may create roles is refused
    // whatever `existing` says: it would sign in to the program with powers
    // far beyond the program's rights.
    static constexpr int kAdministrator = 4;
    RoleChange addPerson(
        const QString& code, const QString& name, const QString& password, int grant, ExistingRole existing);

    // Fills a new database with the demo data, each of its users with the
    // password `passwordOf` gives for their code. What is done to the roles
    // of the users that exist already `existing` says. One transaction;
    // throws EDatabaseError when there are categories already, and leaves
    // everything as it was on any failure. Answers each demo user's code
    // with what was done to their role.
    QList<std::pair<QString, RoleChange>> createDemoData(
        const std::function<QString(const QString& code)>& passwordOf, ExistingRole existing);

    // A name quoted as an identifier, for the role statements, which take no
    // parameters.
    QByteArray identifier(const QString& name);

private:
    PgConnection& m_db;
};
