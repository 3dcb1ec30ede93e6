// The business service over a file system that fails on demand: a VFS that
// wraps SQLite's default one and, once armed, lets a given number of writes
// through and then fails every write, every sync or every write lock with
// the chosen error. Each writing method, failing at each point of its work,
// must answer a negative code with a clear text and leave the file sound and
// its rows as they were.

#include "ServiceTestSupport.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

enum class Fault { None, DiskFull, WriteError, SyncError, Busy };

struct Injector
{
    Fault fault = Fault::None;
    int writesLeft = 0; // writes let through before the fault starts
    int hits = 0; // failures injected
};

Injector g_injector;
sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

struct FaultFile
{
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* realOf(sqlite3_file* f)
{
    return reinterpret_cast<FaultFile*>(f)->real;
}

bool failNow(Fault kind)
{
    if (g_injector.fault != kind)
        return false;
    if (g_injector.writesLeft > 0) {
        --g_injector.writesLeft;
        return false;
    }
    ++g_injector.hits;
    return true;
}

int xClose(sqlite3_file* f)
{
    const int rc = realOf(f)->pMethods ? realOf(f)->pMethods->xClose(realOf(f)) : SQLITE_OK;
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return realOf(f)->pMethods->xRead(realOf(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    if (failNow(Fault::DiskFull))
        return SQLITE_FULL;
    if (failNow(Fault::WriteError))
        return SQLITE_IOERR_WRITE;
    return realOf(f)->pMethods->xWrite(realOf(f), p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    if (failNow(Fault::SyncError))
        return SQLITE_IOERR_FSYNC;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int xLock(sqlite3_file* f, int level)
{
    if (level > SQLITE_LOCK_SHARED && failNow(Fault::Busy))
        return SQLITE_BUSY;
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int xUnlock(sqlite3_file* f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    // The write lock of a database in WAL mode.
    if ((flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE) && failNow(Fault::Busy))
        return SQLITE_BUSY;
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f)
{
    realOf(f)->pMethods->xShmBarrier(realOf(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out)
{
    return realOf(f)->pMethods->xFetch(realOf(f), o, n, out);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return realOf(f)->pMethods->xUnfetch(realOf(f), o, p);
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* wrapper = reinterpret_cast<FaultFile*>(file);
    wrapper->real = reinterpret_cast<sqlite3_file*>(wrapper + 1);
    wrapper->base.pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, wrapper->real, flags, outFlags);
    if (rc == SQLITE_OK)
        wrapper->base.pMethods = &g_methods;
    return rc;
}

// Installs the injecting VFS as the default one, once per process.
void installFaultVfs()
{
    if (g_real)
        return;
    g_real = sqlite3_vfs_find(nullptr);
    g_vfs = *g_real;
    g_vfs.zName = "faults";
    g_vfs.szOsFile = int(sizeof(FaultFile)) + g_real->szOsFile;
    g_vfs.xOpen = xOpen;
    g_methods = sqlite3_io_methods { 3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
        xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
        xShmUnmap, xFetch, xUnfetch };
    ASSERT_EQ(sqlite3_vfs_register(&g_vfs, 1), SQLITE_OK);
}

QString saveDoc(
    const char* ywlb, const char* jdfx, const char* km, const char* oldJdfx = "", const char* oldKm = "")
{
    return paramDoc("param",
        { { "ywlb", ywlb }, { "jdfx", jdfx }, { "km", km }, { "old_jdfx", oldJdfx }, { "old_km", oldKm } });
}

struct FaultCase
{
    const char* name;
    Fault fault;
    // What the user reads first: the fault in Chinese, SQLite's own text
    // only after it.
    const char* says;
};

bool saysInChinese(const QString& message, const FaultCase& f)
{
    const qsizetype detail = message.indexOf(QStringLiteral("（"));
    return message.contains(QString::fromUtf8(f.says)) && detail > message.indexOf(QString::fromUtf8(f.says));
}

class FaultInjectionTest : public ServiceTest, public ::testing::WithParamInterface<FaultCase>
{
protected:
    void SetUp() override
    {
        installFaultVfs();
        ServiceTest::SetUp();
    }
    void TearDown() override { g_injector = Injector(); }
};

TEST_P(FaultInjectionTest, EveryWriteFailingAtEveryPointAnswersAnErrorAndChangesNothing)
{
    struct Operation
    {
        const char* name;
        const char* method;
        QString params;
    };
    const Operation operations[] = {
        { "add", "KMSXWH_Add_cg", saveDoc("2", "1", "1001") },
        { "edit", "KMSXWH_Edit_cg", saveDoc("1", "4", "1001", "1", "1101") },
        { "delete", "KMSXWH_Del_cg",
            paramDoc("Params", { { "ywlb", "1" }, { "jdfx", "2" }, { "km", "1002" } }) },
    };
    const FaultCase f = GetParam();
    int failures = 0;
    {
        for (const Operation& op : operations) {
            // Fail at the first write, then at the second, ... until the
            // operation gets through without meeting the fault; then undo it
            // for the next fault through a fresh fixture.
            bool succeeded = false;
            for (int point = 0; point < 40 && !succeeded; ++point) {
                const QStringList before = allRecords();
                g_injector = Injector { f.fault, point, 0 };
                const Answer answer = call(QString::fromLatin1(op.method), op.params);
                const int hits = g_injector.hits;
                g_injector = Injector();
                if (hits == 0) {
                    ASSERT_GE(answer.code, 0)
                        << f.name << ", " << op.name << ": " << qPrintable(answer.error);
                    succeeded = true;
                    break;
                }
                if (answer.code >= 0)
                    continue; // the fault met only work after the commit (a checkpoint): the write stands
                ++failures;
                EXPECT_EQ(answer.code, SqliteBusinessService::DatabaseFailed) << f.name << ", " << op.name;
                EXPECT_TRUE(saysInChinese(answer.error, f))
                    << f.name << ", " << op.name << ": " << qPrintable(answer.error);
                EXPECT_EQ(integrityCheck(path()), QStringLiteral("ok"))
                    << f.name << ", " << op.name << " at " << point;
                EXPECT_EQ(allRecords(), before) << f.name << ", " << op.name << " at " << point;
                std::unique_ptr<SqliteBusinessService> other = open();
                EXPECT_EQ(allRecords(*other), before) << f.name << ", " << op.name << ": another connection";
            }
            EXPECT_TRUE(succeeded) << f.name << ", " << op.name << ": never got through";
        }
    }
    // In WAL mode with synchronous NORMAL a commit does not sync (only a
    // checkpoint does), so a failing sync may meet no call at all.
    if (f.fault != Fault::SyncError) {
        EXPECT_GT(failures, 0);
    }
    std::printf("fault injection, %s: %d failed calls checked\n", f.name, failures);
}

// Making a new database that meets the fault at its writes: the start fails
// with a message and leaves no file, or only the whole database (a lock
// refused once it is in place), so that the next start, with room on the
// disk, opens the whole database with its users. Every third point of
// failure is tried, to keep the test short.
TEST_P(FaultInjectionTest, ANewDatabaseIsMadeWholeOrNotAtAll)
{
    const FaultCase f = GetParam();
    if (f.fault == Fault::Busy)
        GTEST_SKIP() << "a lock refused for good only makes each start wait out its busy timeout";
    const QString fresh = m_dir.filePath(QStringLiteral("new.db"));
    int failures = 0;
    for (int point = 0; point < 1000; point += 3) {
        g_injector = Injector { f.fault, point, 0 };
        QString message;
        try {
            SqliteBusinessService made(fresh, QString(), SqliteBusinessService::NewDatabase::DemoData);
        } catch (const QlError& error) {
            message = error.message();
        }
        const int hits = g_injector.hits;
        g_injector = Injector();
        if (!message.isEmpty()) {
            ++failures;
            EXPECT_TRUE(saysInChinese(message, f))
                << f.name << " at " << point << ": " << qPrintable(message);
        }
        EXPECT_EQ(QDir(m_dir.path()).entryList({ QStringLiteral("new.db.*") }, QDir::Files), QStringList())
            << f.name << " at " << point << ": " << qPrintable(message);
        // Made now, or by the next start: the whole database with its users.
        {
            SqliteBusinessService next(fresh, QString(), SqliteBusinessService::NewDatabase::DemoData);
            for (const char* user : { "admin", "lihua" })
                EXPECT_EQ(next.authenticate(QString::fromLatin1(user), {}).answer,
                    SqliteBusinessService::Authentication::Answer::Accepted)
                    << f.name << " at " << point << ": " << user;
            const Answer categories = call(next, QStringLiteral("KMSXWH_ywlbList"));
            EXPECT_GE(rowsOf(categories.result).size(), 18) << f.name << " at " << point;
        }
        for (const char* suffix : { "", "-wal", "-shm" })
            QFile::remove(fresh + QLatin1String(suffix));
        if (hits == 0)
            break;
    }
    if (f.fault != Fault::SyncError) {
        EXPECT_GT(failures, 0);
    }
    std::printf("fault injection while making a database, %s: %d failed starts checked\n", f.name, failures);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultInjectionTest,
    ::testing::Values(FaultCase { "disk full", Fault::DiskFull, "磁盘已满" },
        FaultCase { "write error", Fault::WriteError, "磁盘错误" },
        FaultCase { "sync error", Fault::SyncError, "磁盘错误" },
        FaultCase { "busy", Fault::Busy, "数据库正忙：" }),
    [](const auto& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
