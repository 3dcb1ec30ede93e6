#pragma once

#include "host/service/BusinessRules.h"

#include <QList>
#include <QString>

#include <functional>

class PgConnection;

// The business database's tables, rules and rights on a PostgreSQL server,
// and their versions. The version is the row of ql_schema_version; each
// step of `upgrade` brings a database of the version before it to its own,
// in one transaction. Rights are three group roles, shared by every database
// of the server: ql_view (read everything), ql_edit (add and edit filter
// records), ql_delete (delete them); a person's rights are their
// memberships.
namespace PgSchema {

// The version this program writes and reads.
constexpr int kCurrentVersion = 5;

// 0 for a database without our tables.
int version(PgConnection& db);

// Raises EDatabaseError when the database is not of this program's version:
// newer (a newer program must open it) or older (an administrator must
// upgrade it). Changes nothing.
void checkSupported(PgConnection& db);

// Brings the database up to `target` (the current version unless a test
// wants an older one), creating the group roles when they are missing. Needs
// an administrator's connection (one who may create tables and roles). A
// database newer than this program knows is refused before anything
// changes. Answers the version found before.
//
// Each upgrade also puts in force every rule the stored rows keep by then
// (see violations): run again once they are mended, it completes the rules.
//
// Upgrades run one at a time: one that finds another at work tells
// `waiting` who runs it and waits for its end.
int upgrade(
    PgConnection& db, int target = kCurrentVersion, const std::function<void(const QString&)>& waiting = {});

// The stored rows that break a rule the schema does not yet hold for every
// row (written before the upgrade that added it); none once it does. Reads
// the whole chart and the categories only while a rule is pending.
QList<BusinessRules::Violation> violations(PgConnection& db);

} // namespace PgSchema
