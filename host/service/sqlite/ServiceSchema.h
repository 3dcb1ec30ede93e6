#pragma once

#include <functional>

class SqliteDatabase;

// The business database's tables and their versions. The version lives in
// the database (PRAGMA user_version); each step of `upgrade` brings a
// database of the version before it to its own version, in one transaction.
namespace ServiceSchema {

// The version this program writes and reads.
constexpr int kCurrentVersion = 6;

int version(SqliteDatabase& db);

// What a database file holds, told from reading it alone.
enum class Contents {
    Empty, // no tables and no version: free to become a new database
    Ours, // a version this program knows, with the tables every version has
    Newer, // ours, of a version newer than this program knows
    Foreign, // tables of another program, or a version without our tables
};
Contents contents(SqliteDatabase& db);

// Makes a new database of the current version in one transaction: every
// step, then `fill` (demo data, say). Nothing stays when any of it fails.
// Raises EDatabaseError when the file is no longer empty once the write lock
// is held (another program made it meanwhile).
void create(SqliteDatabase& db, const std::function<void()>& fill);

// Brings a database of ours up to `target` (the current version unless a
// test wants an older one), one transaction per step. A database newer than
// this program knows is refused with an EDatabaseError that says so.
void upgrade(SqliteDatabase& db, int target = kCurrentVersion);

// The error for a database newer than this program.
[[noreturn]] void refuseNewer(SqliteDatabase& db);

} // namespace ServiceSchema
