/*
 * Checks the helpers that reach the host in two ways: through exports of libraries looked up at
 * run time, and through a named shared memory block. Cases that call the libraries first choose a
 * folder of test libraries, whose fixed answers the expected values mirror. The attached block is
 * state of the whole process, so a case that attaches one detaches it before it ends, or else
 * expects the attach to fail and leave nothing behind. The host's side of the block is played by a
 * SharedMemory object or by RawBlock, which can also give it a wrong size or change it later.
 */
#include "framework/qlPubUtils.h"

#include "platform/core/Errors.h"
#include "platform/core/Library.h"
#include "platform/core/SharedMemory.h"
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The macro has to be a string literal set by the build. Below this folder, "/with" holds the
// libraries with their exports and "/without" the ones that lack them.
const QString hostLibs = QStringLiteral(QL_HOST_LIBS);

// Points the host library lookup at one folder for the life of the object.
class HostLibraries
{
public:
    explicit HostLibraries(const QString& folder) { Library::setSearchFolder(folder); }
    // Sets an empty folder, not the one chosen before, so nesting two of these objects would lose
    // the outer one's folder.
    ~HostLibraries() { Library::setSearchFolder(QString()); }
};

// Block names of this process only: ctest runs cases side by side.
qint64 testHandle(int n)
{
    // Process 1234 with n = 3 gives 123403. Keep n below 100, or the numbers run into those of the
    // next process id.
    return QCoreApplication::applicationPid() * 100 + n;
}

// A block the way a host that got it wrong would leave it: `size` bytes,
// held (marked in use) while the object lives, and cut to another size as
// the host might do while a module has it mapped.
class RawBlock
{
public:
    // A block of this name left by an earlier run would make the exclusive create fail, so the
    // name is removed first.
    RawBlock(const QString& name, off_t size) : m_name('/' + name.toUtf8())
    {
        ::shm_unlink(m_name.constData());
        m_fd = ::shm_open(m_name.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
        // The shared lock is what marks the block as in use. It belongs to the open descriptor and
        // lasts until that is closed. After a failed open the lock is not tried.
        if (m_fd < 0 || ::flock(m_fd, LOCK_SH) != 0)
            ADD_FAILURE() << std::strerror(errno);
        resize(size);
    }
    // The name goes before the lock does, so the block cannot be found under its name without a
    // holder.
    ~RawBlock()
    {
        ::shm_unlink(m_name.constData());
        ::close(m_fd);
    }
    // Changes the block itself, not the views others have mapped: those keep their length, and
    // touching a page wholly past the new end raises SIGBUS. Bytes gained by growing read as zero.
    void resize(off_t size)
    {
        if (::ftruncate(m_fd, size) != 0)
            ADD_FAILURE() << std::strerror(errno);
    }

private:
    // Kept with the leading slash that shm_open wants; callers pass the bare name.
    QByteArray m_name;
    int m_fd = -1;
};

// Decodes the items as UTF-8, so that the tables below can hold Chinese captions as plain
// literals.
QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

TEST(FillDictionaryEx, PrefixesAndAllRowAsTheHostAnswers)
{
    HostLibraries libs(hostLibs + QStringLiteral("/with"));
    struct Row
    {
        const char* shows;
        const char* dict;
        // Has three states: Null lets the dictionary's name decide about the prefix, while true
        // and false override it.
        Variant prefixCodes;
        bool addAll;
        // The return value, which is the host's count and not the length of the lists: with the
        // all row in front, 2 goes with three entries.
        int count;
        QStringList values;
        QStringList captions;
    };
    const Row rows[] = {
        { "an account-set dictionary gets its codes in front", "基金账套", Variant::null(), false, 2,
            list({ "001", "002" }), list({ "001_甲", "002_乙" }) },
        { "so does the user account set", "用户账套", Variant::null(), false, 2, list({ "01", "02" }),
            list({ "01_总账", "02_明细" }) },
        { "and the management account set", "管理账套", Variant::null(), false, 2, list({ "9", "8" }),
            list({ "9_管", "8_理" }) },
        { "the user list keeps the host's captions", "用户列表", Variant::null(), false, 2,
            list({ "001", "002" }), list({ "张三", "李四" }) },
        { "true prefixes any dictionary", "用户列表", Variant(true), false, 2, list({ "001", "002" }),
            list({ "001_张三", "002_李四" }) },
        { "false prefixes none", "基金账套", Variant(false), false, 2, list({ "001", "002" }),
            list({ "甲", "乙" }) },
        { "a value that is no Boolean counts as Null", "基金账套", Variant(QStringLiteral("1")), false, 2,
            list({ "001", "002" }), list({ "001_甲", "002_乙" }) },
        { "AddAll puts the all row in front, the count stays the host's", "用户列表", Variant::null(), true,
            2, list({ "0", "001", "002" }), list({ "<全部>", "张三", "李四" }) },
        { "one entry gets no all row", "one", Variant::null(), true, 1, list({ "7" }), list({ "唯一" }) },
        { "an unknown dictionary gives 0 and leaves the lists", "没有", Variant::null(), true, 0,
            list({ "old" }), list({ "旧" }) },
    };
    for (const Row& row : rows) {
        // The lists start with an entry of their own, so a row shows whether they were replaced,
        // or left untouched when the host knows no such dictionary.
        QStringList values { QStringLiteral("old") };
        QStringList captions { QStringLiteral("旧") };
        EXPECT_EQ(
            FillDictionaryEx(QString::fromUtf8(row.dict), &values, &captions, row.prefixCodes, row.addAll),
            row.count)
            << row.shows;
        EXPECT_EQ(values, row.values) << row.shows;
        EXPECT_EQ(captions, row.captions) << row.shows;
    }
}

TEST(FillDictionaryEx, EitherListMayBeAbsent)
{
    HostLibraries libs(hostLibs + QStringLiteral("/with"));
    QStringList values;
    // The all row goes into whichever list is given, so the two host entries become three values
    // while the call still returns 2.
    EXPECT_EQ(FillDictionaryEx(QStringLiteral("基金账套"), &values, nullptr, Variant::null(), true), 2);
    EXPECT_EQ(values, list({ "0", "001", "002" }));
    QStringList captions;
    EXPECT_EQ(FillDictionaryEx(QStringLiteral("基金账套"), nullptr, &captions, Variant::null(), true), 2);
    EXPECT_EQ(captions, list({ "<全部>", "甲", "乙" })) << "without codes there is nothing to put in front";
}

TEST(FillDictionary, IsTheExtendedFormWithoutAllRow)
{
    HostLibraries libs(hostLibs + QStringLiteral("/with"));
    QStringList values;
    QStringList captions;
    EXPECT_EQ(FillDictionary(QStringLiteral("基金账套"), &values, &captions), 2);
    EXPECT_EQ(captions, list({ "001_甲", "002_乙" }));
    // The same lists are used again: two entries afterwards, not four, show that a call replaces
    // what they held.
    EXPECT_EQ(FillDictionary(QStringLiteral("用户列表"), &values, &captions), 2);
    EXPECT_EQ(values, list({ "001", "002" }));
    EXPECT_EQ(captions, list({ "张三", "李四" }));
}

TEST(HostHelpers, DoWithoutAMissingLibraryOrExport)
{
    QTemporaryDir empty;
    // Two ways to lack the host: the temporary folder has no library file at all, the other has
    // one without the wanted exports. Both must end in the same fallbacks.
    for (const QString& folder : { empty.path(), hostLibs + QStringLiteral("/without") }) {
        HostLibraries libs(folder);
        QStringList values { QStringLiteral("old") };
        QStringList captions { QStringLiteral("旧") };
        // The all row is asked for, yet none may appear when there is no host answer to put it in
        // front of.
        EXPECT_EQ(FillDictionaryEx(QStringLiteral("基金账套"), &values, &captions, Variant::null(), true), 0);
        EXPECT_EQ(values, list({ "old" }));
        EXPECT_EQ(captions, list({ "旧" }));

        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime date = GetHostDatabaseDate();
        // A second of slack on both sides lets a result rounded to whole seconds pass.
        EXPECT_GE(date, before.addSecs(-1)) << "the local clock";
        EXPECT_LE(date, QDateTime::currentDateTime().addSecs(1));

        QWidget form;
        // No block exists under this handle, so attach, skin and detach have neither library nor
        // block to work with, and a throw from one of them would fail the case.
        AttachGlobalMemory(testHandle(1));
        ApplyDialogSkin(&form, 0);
        DetachGlobalMemory();
        EXPECT_FALSE(form.property("skinnedAs").isValid());
    }
}

TEST(GetAccountDate, AddsTheHostStepToTheDatabaseDay)
{
    HostLibraries libs(hostLibs + QStringLiteral("/with"));
    // The library answers in days since 30 December 1899, here 46095 + 15.5/24. That fraction has
    // no exact binary form, so the conversion must round to land on 15:30 to the millisecond.
    EXPECT_EQ(GetHostDatabaseDate(), QDateTime(QDate(2026, 3, 14), QTime(15, 30)));

    // The ini file lies beside the test program and is named after it, so this case writes into
    // the program's own folder and has to clear up there.
    const QString ini = HostIniFileName();
    EXPECT_EQ(QFileInfo(ini).absolutePath(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(QFileInfo(ini).fileName(),
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + ".ini");
    struct Row
    {
        const char* ini; // nullptr: no ini file
        // The host's day is 14 March at 15:30. A step of 1 gives 15 March at 0:00: the time of day
        // is dropped, and a missing step counts as 0.
        QDate day;
    };
    const Row rows[] = {
        { "[SysInfo]\r\nAccountDateStep=1\r\n", QDate(2026, 3, 15) },
        { "[SysInfo]\r\nAccountDateStep=-1\r\n", QDate(2026, 3, 13) },
        { "[Other]\r\nAccountDateStep=5\r\n", QDate(2026, 3, 14) },
        { nullptr, QDate(2026, 3, 14) },
    };
    for (const Row& row : rows) {
        // Removed in each round, so that the last row really finds no file instead of the one
        // before it.
        QFile::remove(ini);
        if (row.ini) {
            // Declared in this inner block so that it is flushed and closed before GetAccountDate
            // reads it.
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.ini);
        }
        EXPECT_EQ(GetAccountDate(), QDateTime(row.day, QTime(0, 0))) << (row.ini ? row.ini : "no ini file");
    }
    QFile::remove(ini);
}

TEST(ApplyDialogSkin, SkinsOnlyWhileTheBlockIsAttached)
{
    HostLibraries libs(hostLibs + QStringLiteral("/with"));
    QWidget before;
    // Library and export are both present here, so the missing block alone keeps the form
    // unskinned.
    ApplyDialogSkin(&before, 0);
    EXPECT_FALSE(before.property("skinnedAs").isValid());

    // Must exist before the attach, which makes no block itself.
    RawBlock host(GlobalMemoryName(testHandle(2)), GlobalMemorySize);
    AttachGlobalMemory(testHandle(2));
    QWidget form;
    ApplyDialogSkin(&form, 3);
    DetachGlobalMemory();
    // The test library stores the kind it was given as a property of the form, so the mark
    // outlives the detach.
    EXPECT_EQ(form.property("skinnedAs"), QVariant(3));
}

TEST(GlobalMemory, MapsTheBlockTheHostMade)
{
    const qint64 handle = testHandle(3);
    SharedMemory host;
    host.create(GlobalMemoryName(handle), GlobalMemorySize);
    host.map();
    const quint32 colour = 0x00F0E1D2;
    std::memcpy(host.data() + GlobalMemoryOddRowColor, &colour, 4);
    std::memcpy(host.data() + GlobalMemoryStateFontColor, &colour, 4);

    AttachGlobalMemory(handle);
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryOddRowColor), colour);
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryStateFontColor), colour);
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryEvenRowColor), 0u);
    // Four bytes from size - 3 would end one byte past the block, so this is the nearest miss.
    EXPECT_EQ(GlobalMemoryColor(GlobalMemorySize - 3), 0u) << "a colour past the block's end reads 0";

    const quint32 changed = 0x000000FF;
    std::memcpy(host.data() + GlobalMemorySelectedRowColor, &changed, 4);
    EXPECT_EQ(GlobalMemoryColor(GlobalMemorySelectedRowColor), changed) << "the host's writes show at once";

    // No block exists under this second handle, and still there is no error: while one is attached
    // the new handle is not acted on.
    AttachGlobalMemory(testHandle(4));
    EXPECT_EQ(GlobalMemoryHandle().name(), GlobalMemoryName(handle)) << "attached already: nothing changes";

    DetachGlobalMemory();
    EXPECT_EQ(GlobalMemory(), nullptr);
    EXPECT_FALSE(GlobalMemoryHandle().isOpen());
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryOddRowColor), 0u);
    // A second detach must be harmless, since callers may not know whether a block is attached.
    DetachGlobalMemory();
}

TEST(GlobalMemory, ALargerBlockIsAcceptedAndReadsWhatTheHostWrote)
{
    const qint64 handle = testHandle(7);
    SharedMemory host;
    // The colours keep their offsets in a larger block, so the size check is a lower bound and not
    // a test for equality.
    host.create(GlobalMemoryName(handle), 4096);
    host.map();
    const quint32 colours[] = { 0x00102030, 0x00405060, 0x00708090 };
    std::memcpy(host.data() + GlobalMemoryOddRowColor, &colours[0], 4);
    std::memcpy(host.data() + GlobalMemoryEvenRowColor, &colours[1], 4);
    std::memcpy(host.data() + GlobalMemoryStateFontColor, &colours[2], 4);

    AttachGlobalMemory(handle);
    ASSERT_TRUE(GlobalMemoryHandle().isOpen());
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryOddRowColor), colours[0]);
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryEvenRowColor), colours[1]);
    EXPECT_EQ(GlobalMemoryColor(GlobalMemoryStateFontColor), colours[2]);
    DetachGlobalMemory();
}

TEST(GlobalMemory, WithoutAHostBlockNoneIsMadeAndThereAreNoColours)
{
    // A block made here would read 0 everywhere: black text on black rows.
    const qint64 handle = testHandle(5);
    // A missing block is no error: attach returns quietly and leaves the state detached, unlike
    // the unusable blocks in the last case, which throw.
    AttachGlobalMemory(handle);
    EXPECT_EQ(GlobalMemory(), nullptr);
    EXPECT_FALSE(GlobalMemoryHandle().isOpen());
    EXPECT_FALSE(GlobalMemoryColors().has_value());
    SharedMemory peer;
    EXPECT_THROW(peer.open(GlobalMemoryName(handle)), EOSError) << "no block is left under the host's name";
    DetachGlobalMemory();
}

TEST(GlobalMemory, ABlockTheHostCutsShortGivesNoColoursInsteadOfAFault)
{
    const qint64 handle = testHandle(8);
    RawBlock host(GlobalMemoryName(handle), GlobalMemorySize);
    AttachGlobalMemory(handle);
    // This pointer stays valid as an address when the block shrinks, so it does not tell whether
    // the bytes behind it can be read.
    ASSERT_NE(GlobalMemory(), nullptr);
    ASSERT_TRUE(GlobalMemoryColors().has_value());

    // Reading the view past the new end once killed the host with SIGBUS.
    for (off_t size : { off_t(300), off_t(0) }) {
        host.resize(size);
        EXPECT_FALSE(GlobalMemoryColors().has_value()) << size;
        EXPECT_EQ(GlobalMemoryColor(GlobalMemoryStateFontColor), 0u) << size;
    }
    host.resize(GlobalMemorySize);
    // No new attach is needed. Nothing was written to the block, so its bytes are zero, and the
    // colours count as present because of the size alone.
    EXPECT_TRUE(GlobalMemoryColors().has_value()) << "grown again, the colours are back";
    DetachGlobalMemory();
}

TEST(GlobalMemory, AFailureCarriesTheSystemErrorAndKeepsNothing)
{
    struct Row
    {
        const char* shows;
        off_t size;
    };
    const Row rows[] = {
        { "an empty block cannot be mapped", 0 },
        { "a block too small for the colours is refused", 16 },
        { "a block one byte short is refused", GlobalMemorySize - 1 },
    };
    for (const Row& row : rows) {
        // One handle serves all rows because RawBlock removes the name after each round. Had a
        // failed attach stayed attached, the next row's attach would do nothing and raise no
        // error.
        const qint64 handle = testHandle(6);
        RawBlock broken(GlobalMemoryName(handle), row.size);
        try {
            AttachGlobalMemory(handle);
            ADD_FAILURE() << row.shows << ": no error";
        } catch (const EOSError& e) {
            // A block refused for its size gives the same code as one that cannot be mapped.
            EXPECT_EQ(e.code(), EINVAL) << row.shows;
            EXPECT_FALSE(e.systemMessage().isEmpty()) << row.shows;
            EXPECT_TRUE(e.message().contains(QStringLiteral("代码：%1").arg(EINVAL))) << row.shows;
        }
        // Looked at without a detach before it, so the failed attach itself must have closed the
        // block.
        EXPECT_FALSE(GlobalMemoryHandle().isOpen()) << row.shows;
        EXPECT_EQ(GlobalMemory(), nullptr) << row.shows;
    }
}

} // namespace
