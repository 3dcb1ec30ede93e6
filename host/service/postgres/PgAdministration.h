#pragma once

#include <QString>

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

    // A person: a login role with their password (sent as a SCRAM verifier
    // made here, so that the password never travels or lands in a log in the
    // clear; none when empty), their name in the user list, and their rights
    // as memberships: ql_view always, ql_edit for bit 0 of `grant`, ql_delete
    // for bit 1. An existing role gets the new password and rights.
    void addPerson(const QString& code, const QString& name, const QString& password, int grant);

    // Fills a new database with the demo data, its users with `password`.
    // One transaction; throws EDatabaseError when there are categories
    // already.
    void createDemoData(const QString& password);

private:
    QByteArray identifier(const QString& name);

    PgConnection& m_db;
};
