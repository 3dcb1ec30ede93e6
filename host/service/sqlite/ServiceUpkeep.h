#pragma once

#include <QString>

class SqliteDatabase;

// The writes that keep the host's own data (categories, the chart of
// accounts, users, rights, dictionaries), on one connection. The demo data
// of a new database and the service's upkeep methods both go through here.
// Each raises EDatabaseError on failure.
namespace ServiceUpkeep {

// A category and an account are refused, with BusinessRules' text, when
// they break one of its rules.
void addCategory(SqliteDatabase& db, qint64 number, const QString& name);
void addAccount(SqliteDatabase& db, const QString& code, const QString& name, int level);
void addUser(SqliteDatabase& db, const QString& code, const QString& name);
void setFormGrant(SqliteDatabase& db, const QString& userCode, const QString& windowName, int grant);
void addDictionaryItem(
    SqliteDatabase& db, const QString& dictionary, const QString& code, const QString& caption, int order);

} // namespace ServiceUpkeep
