#pragma once

class SqliteDatabase;

// The business database's tables and their versions. The version lives in
// the database (PRAGMA user_version); each step of `upgrade` brings a
// database of the version before it to its own version, in one transaction.
namespace ServiceSchema {

// The version this program writes and reads.
constexpr int kCurrentVersion = 3;

int version(SqliteDatabase& db);

// Raises EDatabaseError when the database is newer than this program knows.
void checkSupported(SqliteDatabase& db);

// Brings the database up to `target` (the current version unless a test
// wants an older one). A database newer than this program knows is refused
// with an EDatabaseError that says so. Answers the version found before.
int upgrade(SqliteDatabase& db, int target = kCurrentVersion);

} // namespace ServiceSchema
