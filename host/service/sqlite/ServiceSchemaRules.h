#pragma once

#include "host/service/BusinessRules.h"

#include <QByteArray>
#include <QList>

class SqliteDatabase;

// The business rules in the embedded database's schema, a part of
// ServiceSchema's version 4: triggers, so that they hold for every writer
// (the sqlite3 shell, another program). A trigger checks the rows written
// after it, so a database that already holds rows breaking a rule opens as
// before; violations() finds those rows, with BusinessRules' own checks, and
// the list names them. SQLite cannot count the bytes of code page 936 or
// tell what it holds: a code's trigger bounds it at 15 characters, the
// service checks the bytes.
namespace ServiceSchemaRules {

// The SQL that makes the triggers.
QByteArray triggers();

// The stored rows that break a rule the service checks, in table and key
// order.
QList<BusinessRules::Violation> violations(SqliteDatabase& db);

} // namespace ServiceSchemaRules
