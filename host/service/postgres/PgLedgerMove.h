#pragma once

#include "host/service/postgres/PgAdministration.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class PgConnection;
class SqliteDatabase;

// Moves the ledger of one computer (a business database file of the current
// version) into a new database on a PostgreSQL server: its categories, chart
// of accounts, filter records (keeping their numbers), dictionaries and
// users. A user becomes a login role without a password (the file's password
// hashes are of no use to the server), a member of the groups of their
// rights on the account filter window; a role of that name that is on the
// server already is kept or reset as `existing` says, never given a password.
//
// It all goes in one transaction with the server's tables locked, which
// commits only when the server then holds exactly what the file holds: each
// table's rows counted and hashed on both sides. The file is only read, in
// one snapshot.
class PgLedgerMove
{
public:
    // A table compared after the copy: its rows, and the SHA-256 of their
    // values in key order, in the file and on the server.
    struct TableCheck
    {
        QString table;
        QString caption;
        qint64 sourceRows = 0;
        qint64 targetRows = 0;
        QByteArray sourceDigest;
        QByteArray targetDigest;

        bool matches() const { return sourceRows == targetRows && sourceDigest == targetDigest; }
    };

    // Rights as the window's grant has them: bit 0 add and edit, bit 1 delete.
    // A role outside ql_view, which cannot read the ledger, has -1.
    struct MovedUser
    {
        QString code; // in the file
        QString role; // on the server, also the user list's code there
        QString name;
        int grant = 0; // in the file
        // What the role is given: the groups of the rights' bits and of
        // kAdministrator, a disabled user's role no log-in, and one whose
        // view is withheld no ql_view.
        int memberships = 0;
        bool disabled = false;
        bool viewWithheld = false;
        int serverGrant = 0; // the role's on the server once moved
        PgAdministration::RoleChange change = PgAdministration::RoleChange::Created;
    };

    struct Outcome
    {
        // False when a table came out different: nothing was kept.
        bool moved = false;
        QList<TableCheck> checks;
        QList<MovedUser> users;
    };

    // `progress` hears what is being done, a line at a time.
    PgLedgerMove(
        SqliteDatabase& source, PgConnection& target, std::function<void(const QString&)> progress = {});

    // Throws, having changed nothing, when the server's database holds data
    // already or is not of this program's version, when rows of the file
    // break a rule of the schema (naming them), when a user cannot be a login
    // role, or when the server refuses a row (EDatabaseError; StorageError for
    // the databases' own failures).
    Outcome run(PgAdministration::ExistingRole existing);

private:
    void requireSourceSound();
    void requireTargetEmpty();
    QList<TableCheck> copyTables();
    TableCheck copyUsers(PgAdministration::ExistingRole existing, QList<MovedUser>& users);
    TableCheck checkRights(QList<MovedUser>& users);

    SqliteDatabase& m_source;
    PgConnection& m_target;
    std::function<void(const QString&)> m_progress;
};
