#pragma once

#include "host/service/BusinessRules.h"

#include <QByteArray>
#include <QList>

class PgConnection;

// The business rules in the server's schema, a part of PgSchema's version 3
// and of every upgrade after it. Each rule the service checks is a CHECK
// constraint of the rule's name, added NOT VALID: it holds for each row
// written from then on, and a database that already holds rows breaking it
// is upgraded all the same, its data as they were. Those rows are reported
// (violations), and the first upgrade that finds them mended validates the
// constraint (enforce). Uniqueness is a unique index, which cannot be added
// NOT VALID: it comes with the first upgrade that finds no duplicates.
namespace PgSchemaRules {

// The SQL that adds the constraints (and the function they count bytes of
// code page 936 with).
QByteArray constraints();

// Validates each constraint, and adds each index, that the stored rows keep.
// Runs in the upgrade's transaction.
void enforce(PgConnection& db);

// The stored rows that break a rule not yet held for every row; none, after
// one look at the catalog, once every rule is.
QList<BusinessRules::Violation> violations(PgConnection& db);

} // namespace PgSchemaRules
