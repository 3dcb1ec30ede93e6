#include "host/service/sqlite/ServiceDatabaseFile.h"

#include "host/service/sqlite/ServiceSchema.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include "platform/core/SafeFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

namespace {

const QLatin1StringView kMemory(":memory:");

// SQLite's own files beside a database while it is open or after a crash.
void removeWithCompanions(const QString& path)
{
    for (const char* suffix : { "", "-journal", "-wal", "-shm" })
        QFile::remove(path + QLatin1String(suffix));
}

// Runs SQLite's quick check (every page and index entry read, no lengthy
// cross-checks) and refuses a damaged file before anything of it changes. A
// page too damaged to read raises the damaged file's error by itself.
void checkSound(SqliteDatabase& db)
{
    SqliteStatement check(db, "PRAGMA quick_check(1)");
    QString problem = check.step() ? check.columnText(0) : QStringLiteral("no answer");
    // The check's text starts with a line of its own ("*** in database main
    // ***"); one line reads better in a message box.
    if (problem != QLatin1String("ok"))
        throw EDatabaseError(ServiceDatabaseFile::damagedMessage(
            db.path(), problem.remove(QStringLiteral("*** in database main ***")).simplified()));
}

const QLatin1StringView kTempInfix(".new-");

constexpr qint64 kCopyEverySeconds = 24 * 60 * 60;

// Removes what a start killed while making the database left beside it
// (its temporary file and SQLite's companions), once it is old enough to
// belong to no start still at work: making a database takes moments.
void removeStaleTempFiles(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + kTempInfix;
    const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-10 * 60);
    // No name filter: the file's own name may hold wildcard characters.
    const QFileInfoList entries = QDir(info.absolutePath()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.fileName().startsWith(prefix) && entry.lastModified().toUTC() < stale)
            QFile::remove(entry.absoluteFilePath());
    }
}

// A new database under a temporary name in the file's folder, then renamed
// to `path`. False when another program put a file there meanwhile.
bool createBeside(const QString& path, const std::function<void(SqliteDatabase&)>& fill)
{
    removeStaleTempFiles(path);
    const QString temp = QStringLiteral("%1%2%3-%4")
                             .arg(path, kTempInfix)
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    try {
        {
            // The database holds the users' password hashes: its owner's
            // alone from its first byte (SQLite's companion files take its
            // mode).
            if (!createPrivateFile(temp))
                throw EOSError::fromCode(EEXIST);
            SqliteDatabase db(temp);
            db.enableSharing();
            ServiceSchema::create(db, [&] { fill(db); });
            // Everything into the file itself before it gets its name: a
            // checkpoint that failed silently on closing would leave part of
            // the database in a log under the temporary name.
            SqliteStatement checkpoint(db, "PRAGMA wal_checkpoint(TRUNCATE)");
            if (!checkpoint.step() || checkpoint.columnInt(0) != 0)
                throw EDatabaseError(QStringLiteral("新数据库「%1」未能完整写入磁盘").arg(path));
        }
        if (renameUnlessExists(temp, path)) {
            removeWithCompanions(temp);
            return true;
        }
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
    removeWithCompanions(temp);
    return false;
}

EDatabaseError foreign(const QString& path)
{
    return EDatabaseError(
        QStringLiteral("文件「%1」不是本系统的业务数据库（其中有其他程序的数据表），未作任何改动。"
                       "请用 --db 指定本系统的数据库文件，或指定一个新文件名以建立新的数据库")
            .arg(QDir::toNativeSeparators(path)));
}

std::unique_ptr<SqliteDatabase> openExisting(
    const QString& path, const std::function<void(SqliteDatabase&)>& fill, bool& created)
{
    // An empty file was made by someone, for something: not ours to fill.
    if (QFileInfo(path).size() == 0)
        throw EDatabaseError(QStringLiteral("文件「%1」是一个空文件，不是业务数据库，未作任何改动。"
                                            "如要在此处建立新的数据库，请先删除该文件")
                                 .arg(QDir::toNativeSeparators(path)));
    auto db = std::make_unique<SqliteDatabase>(path, SqliteDatabase::Open::ExistingOnly);
    checkSound(*db);
    switch (ServiceSchema::contents(*db)) {
    case ServiceSchema::Contents::Empty:
        // A database file without tables: it becomes ours in place. Made
        // meanwhile by another program, it is theirs now and opened as such.
        try {
            ServiceSchema::create(*db, [&] { fill(*db); });
            created = true;
        } catch (const EDatabaseError&) {
            if (ServiceSchema::contents(*db) != ServiceSchema::Contents::Ours)
                throw;
        }
        break;
    case ServiceSchema::Contents::Foreign:
        throw foreign(path);
    case ServiceSchema::Contents::Newer:
        ServiceSchema::refuseNewer(*db);
    case ServiceSchema::Contents::Ours:
        break;
    }
    db->enableSharing();
    ServiceSchema::upgrade(*db);
    return db;
}

} // namespace

namespace ServiceDatabaseFile {

std::unique_ptr<SqliteDatabase> open(
    const QString& path, const std::function<void(SqliteDatabase&)>& fill, bool& created)
{
    created = false;
    if (path == kMemory) {
        auto db = std::make_unique<SqliteDatabase>(path);
        ServiceSchema::create(*db, [&] { fill(*db); });
        created = true;
        return db;
    }
    // QFileInfo::exists follows links: a dangling link counts as taken, as
    // the rename below sees it.
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        created = createBeside(info.absoluteFilePath(), fill);
    return openExisting(path, fill, created);
}

std::unique_ptr<SqliteDatabase> openToRead(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.isFile())
        throw EDatabaseError(QStringLiteral("找不到业务数据库文件「%1」").arg(shown));
    const auto notOurs
        = [&shown] { return EDatabaseError(QStringLiteral("文件「%1」不是本系统的业务数据库").arg(shown)); };
    if (info.size() == 0)
        throw notOurs();
    auto db = std::make_unique<SqliteDatabase>(path, SqliteDatabase::Open::ReadOnly);
    checkSound(*db);
    switch (ServiceSchema::contents(*db)) {
    case ServiceSchema::Contents::Empty:
    case ServiceSchema::Contents::Foreign:
        throw notOurs();
    case ServiceSchema::Contents::Newer:
        ServiceSchema::refuseNewer(*db);
    case ServiceSchema::Contents::Ours:
        break;
    }
    if (const int version = ServiceSchema::version(*db); version < ServiceSchema::kCurrentVersion)
        throw EDatabaseError(
            QStringLiteral("业务数据库「%1」的版本为 %2，比本程序的版本 %3 旧：请先用本程序的 "
                           "qlhost --db 打开它一次，它即升级到本版本")
                .arg(shown)
                .arg(version)
                .arg(ServiceSchema::kCurrentVersion));
    return db;
}

QString lastGoodCopyPath(const QString& path)
{
    return path + QStringLiteral(".bak");
}

void saveLastGoodCopy(SqliteDatabase& db)
{
    const QString copy = lastGoodCopyPath(db.path());
    // One copy a day: copying a large database at every start would make
    // every start wait for it.
    const QDateTime copied = QFileInfo(copy).lastModified();
    if (copied.isValid() && copied.secsTo(QDateTime::currentDateTime()) < kCopyEverySeconds)
        return;
    const QString temp = QStringLiteral("%1.new-%2").arg(copy).arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    try {
        // A copy of the database is as private as the database; VACUUM INTO
        // fills an empty file that is there.
        if (!createPrivateFile(temp))
            throw EOSError::fromCode(EEXIST);
        SqliteStatement(db, "VACUUM INTO ?1").bind(1, temp).run();
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    // One step, so that there is always a whole copy, the old or the new.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(copy).constData()) != 0) {
        QFile::remove(temp);
        throw EOSError::fromLastError();
    }
}

QString damagedMessage(const QString& path, const QString& detail)
{
    const QString copy = lastGoodCopyPath(path);
    const QString where = QFileInfo::exists(copy)
        ? QStringLiteral("正常时的副本是「%1」（保存于 %2）：请关闭本程序，先把损坏的文件另存备查，"
                         "再用该副本替换它。")
              .arg(QDir::toNativeSeparators(copy),
                  QFileInfo(copy).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
        : QStringLiteral("没有找到正常时的副本（应在「%1」）：请关闭本程序，用您最近的备份替换该文件。")
              .arg(QDir::toNativeSeparators(copy));
    return QStringLiteral("数据库文件「%1」已损坏（%2），不能再使用。%3请勿在损坏的文件上继续工作。")
        .arg(QDir::toNativeSeparators(path), detail, where);
}

} // namespace ServiceDatabaseFile
