#pragma once

#include <QString>

#include <functional>
#include <memory>

class SqliteDatabase;

// Opens the business database file, deciding first, from reading alone,
// whether it is new, ours or another program's:
// - no file (or ":memory:"): a new database, made under a temporary name
//   beside it in one transaction (schema, the first user, `fill`) and then
//   given its name, unless another program gave the name a file first, whose
//   database is then opened instead. A failed start leaves no file behind.
// - a database file without any table: made a new database in place, also in
//   one transaction.
// - ours: checked for damage, set up for sharing, upgraded step by step.
// - anything else (an empty file, another program's tables, a newer version,
//   a damaged file, no database at all) is refused with a Chinese message,
//   and the file is left as it was, byte for byte.
namespace ServiceDatabaseFile {

// `created` tells whether this open made the database (and ran `fill`).
// Raises EDatabaseError (SqliteError for SQLite's own failures).
std::unique_ptr<SqliteDatabase> open(
    const QString& path, const std::function<void(SqliteDatabase&)>& fill, bool& created);

// Opens a business database file of this program's version to read it
// without changing it (to move it elsewhere, say): refuses, with a Chinese
// message, a missing file, a damaged one, another program's, and a version
// other than the current one, which the host upgrades when it opens the file.
std::unique_ptr<SqliteDatabase> openToRead(const QString& path);

// Where the copy of the last start that found the file sound is kept.
QString lastGoodCopyPath(const QString& path);

// Keeps a copy of the open database at lastGoodCopyPath(): the way back when
// the file is damaged later. The copy is written whole or not at all, at most
// once a day: a copy younger than that stays as it is.
void saveLastGoodCopy(SqliteDatabase& db);

// The message for a damaged file: what happened, what `detail` SQLite saw,
// and where the last good copy is.
QString damagedMessage(const QString& path, const QString& detail);

} // namespace ServiceDatabaseFile
