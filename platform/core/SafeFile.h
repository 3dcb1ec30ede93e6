#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Replaces a file's contents so that a crash, a power cut or a full disk never
// leaves it half-written: the bytes go to a temporary file beside it, which is
// flushed to the disk and then renamed over the file in one step. Readers see
// the old contents or the new, never a mix.
//
// A symbolic link is followed: its target is replaced, the link stays. The
// file keeps its permissions; a new one gets the usual ones (0666 less umask).
// Raises EOSError with the system's code and message when the contents cannot
// be written; the old file is then untouched and no temporary file remains.
// A temporary file that a process killed in the middle of a save left beside
// the file is removed by a later save of the file once it is ten minutes old.
void writeFileSafely(const QString& path, const QByteArray& contents);

// writeFileSafely for contents that a writer of its own puts into a file by
// its path (a library that writes to a file name): `fill` gets the
// temporary file's path and writes the whole contents there. When `fill`
// answers false (the user cancelled) or raises, the temporary file is
// removed and the file stays as it was; the answer is then false, or the
// error goes on. True when the file was replaced.
bool writeFileSafelyThrough(const QString& path, const std::function<bool(const QString& temporary)>& fill);

// Removes the stale temporary files that killed saves of any file left in
// `folder` (a save removes only those of its own file).
void removeStaleTempFilesIn(const QString& folder);

// Gives the finished file `from` the name `to`, unless a file (or link) of
// that name exists: then the answer is false and `from` is left as it is. Of
// two processes placing a file under one name at once, exactly one succeeds.
// The rename is made durable. Raises EOSError on any other failure.
bool renameUnlessExists(const QString& from, const QString& to);

// The contents of the regular file `path` (a link is followed). Raises
// QlError with a Chinese reason when it is no regular file (a FIFO would
// block the reader, a device such as /dev/zero never ends) or is larger than
// `maxBytes`, and EOSError when it cannot be read.
QByteArray readRegularFile(const QString& path, qint64 maxBytes);

// Files and folders that only their owner may reach: a ledger with its
// users' password hashes, its copies, a person's own settings.
//
// Creates the empty file `path` readable and writable by its owner alone
// (0600, whatever the umask), unless a file (or link) of that name exists:
// then the answer is false and nothing changes. Raises EOSError on any other
// failure.
bool createPrivateFile(const QString& path);

// Makes the folder `path` with the folders above it that are missing, each
// it makes reachable by its owner alone (0700). Folders that exist stay as
// they are, unless `restrictExisting` is set: then `path` itself (not those
// above it) becomes 0700 too, for a folder that is the program's own.
// Raises EOSError when a folder cannot be made or restricted.
void makePrivateFolder(const QString& path, bool restrictExisting = false);
