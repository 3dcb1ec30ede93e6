/*
 * Tests named shared memory blocks against the real system, with several handles in one process
 * playing host and module. A handle creates or opens a block, then maps it, and after that its
 * bytes can be reached directly or through a checked copy. The creator has a special part: closing
 * its handle removes the name, and as long as it lives the sweep for abandoned blocks must pass
 * its block by. The last two cases try that sweep with a killed child process and with threads
 * racing a creator.
 */
#include "platform/core/SharedMemory.h"

#include "platform/core/Errors.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Names unique to this process and test, so that parallel runs never meet.
QString blockName(const char* what)
{
    // In process 1234, "share" gives QlTestBlock_1234_share. The sweep cases use such a name as a
    // prefix, which keeps them away from the blocks of other runs.
    return QStringLiteral("QlTestBlock_%1_%2").arg(::getpid()).arg(QLatin1StringView(what));
}

qsizetype openDescriptors()
{
    // QDir::System is needed to count descriptors that do not lead to a regular file. Reading the
    // folder opens a descriptor too, so compare two counts and do not rely on one alone.
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

// The block must be mapped and offset + 4 must lie within it; nothing is checked here. Copying the
// bytes avoids any demand on alignment.
quint32 wordAt(const SharedMemory& block, int offset)
{
    quint32 value;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

void setWordAt(SharedMemory& block, int offset, quint32 value)
{
    std::memcpy(block.data() + offset, &value, sizeof value);
}

} // namespace

TEST(SharedMemory, CreatesAZeroFilledBlockThatAnotherHandleShares)
{
    const QString name = blockName("share");
    SharedMemory host;
    host.create(name, 352);
    host.map();
    ASSERT_TRUE(host.isMapped());
    EXPECT_EQ(host.size(), 352);
    EXPECT_TRUE(std::all_of(host.data(), host.data() + 352, [](unsigned char b) { return b == 0; }));
    setWordAt(host, 256, 0x00C0FFEE);

    SharedMemory module;
    module.open(name);
    // An opener gives no size; it learns it from the block, before mapping.
    EXPECT_EQ(module.size(), 352);
    EXPECT_FALSE(module.createdHere());
    module.map();
    EXPECT_EQ(wordAt(module, 256), 0x00C0FFEEu);
    // Writing works in the other direction too: an opener's view is not read-only.
    setWordAt(module, 308, 0x000000FF);
    EXPECT_EQ(wordAt(host, 308), 0x000000FFu);
}

TEST(SharedMemory, OpenOrCreateTakesAnExistingBlockAsItIs)
{
    const QString name = blockName("openOrCreate");
    SharedMemory first;
    first.openOrCreate(name, 352);
    EXPECT_TRUE(first.createdHere());
    first.map();
    setWordAt(first, 260, 42);

    SharedMemory second;
    // The 4096 would count for a new block only. The existing one keeps its 352 bytes, so callers
    // must go by size() and not by what they asked for.
    second.openOrCreate(name, 4096);
    EXPECT_FALSE(second.createdHere());
    EXPECT_EQ(second.size(), 352);
    second.map();
    EXPECT_EQ(wordAt(second, 260), 42u);
}

TEST(SharedMemory, CreatorsCloseRemovesTheNameButViewsStayValid)
{
    const QString name = blockName("lifetime");
    SharedMemory host;
    host.create(name, 352);
    host.map();
    setWordAt(host, 268, 7);
    SharedMemory module;
    module.open(name);
    module.map();

    // Removing the name stops new opens, but the system keeps the memory while a view of it is
    // mapped.
    host.close();
    EXPECT_EQ(wordAt(module, 268), 7u);
    SharedMemory late;
    EXPECT_THROW(late.open(name), EOSError);
}

TEST(SharedMemory, FailuresCarryTheSystemErrorAndLeaveNothingOpen)
{
    const QString taken = blockName("taken");
    SharedMemory holder;
    // Stays open through the whole table, so that creating the name again fails with EEXIST, and
    // so that the last check can find the block unharmed.
    holder.create(taken, 352);

    // A block of no size, as another program might leave one: it opens but
    // cannot be mapped.
    const QString empty = blockName("empty");
    const QByteArray emptyPath = '/' + empty.toUtf8();
    // No size is set after this, so the length stays 0. The name alone keeps the block once the
    // descriptor is closed.
    const int fd = ::shm_open(emptyPath.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    struct Case
    {
        const char* name;
        std::function<void(SharedMemory&)> run;
        int code;
    };
    const Case cases[] = {
        { "open a missing block", [](SharedMemory& m) { m.open(blockName("missing")); }, ENOENT },
        { "create a taken name", [&](SharedMemory& m) { m.create(taken, 352); }, EEXIST },
        { "create with no size", [](SharedMemory& m) { m.create(blockName("nosize"), 0); }, EINVAL },
        { "name with a slash", [](SharedMemory& m) { m.open(QStringLiteral("a/b")); }, EINVAL },
        { "empty name", [](SharedMemory& m) { m.create(QString(), 352); }, EINVAL },
        { "map an empty block",
            [&](SharedMemory& m) {
                // This open succeeds and the map fails. The checks below still expect a closed
                // handle, so a failed map has to give up the open as well.
                m.open(empty);
                m.map();
            },
            EINVAL },
        { "map what is not open", [](SharedMemory& m) { m.map(); }, EBADF },
    };
    for (const Case& c : cases) {
        const qsizetype before = openDescriptors();
        SharedMemory block;
        try {
            c.run(block);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EOSError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name;
            EXPECT_FALSE(e.systemMessage().isEmpty()) << c.name;
            // The full stop after the number matters: without it, the expected code 2 of ENOENT
            // would also match a message with 22, which is EINVAL.
            EXPECT_TRUE(e.message().contains(QStringLiteral("代码：%1。").arg(c.code))) << c.name;
        }
        EXPECT_FALSE(block.isOpen()) << c.name;
        EXPECT_FALSE(block.isMapped()) << c.name;
        // Counted while the handle still exists, so the failed call must have released its
        // descriptor itself; the destructor has not run yet.
        EXPECT_EQ(openDescriptors(), before) << c.name;
    }
    ::shm_unlink(emptyPath.constData());
    // The failed create did not take the name from its holder.
    SharedMemory again;
    EXPECT_NO_THROW(again.open(taken));
}

TEST(SharedMemory, ReadCopiesWhatTheBlockHoldsNowAndNeverFaults)
{
    SharedMemory block;
    block.create(blockName("read"), 352);
    block.map();
    setWordAt(block, 256, 0x00C0FFEE);
    quint32 value = 0;
    EXPECT_TRUE(block.read(256, &value, sizeof value));
    EXPECT_EQ(value, 0x00C0FFEEu);
    // 350 + 4 = 354 runs past the 352 bytes, although the first two bytes are there: a read gives
    // the whole range or answers false.
    EXPECT_FALSE(block.read(350, &value, sizeof value)) << "past the end";

    // Another process cuts the block short: the view now faults past the new
    // end, a read answers false.
    const int fd = ::shm_open(('/' + block.name().toUtf8()).constData(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // Done through a second descriptor, so the handle under test is not told and still has its
    // 352-byte view.
    ASSERT_EQ(::ftruncate(fd, 100), 0);
    ::close(fd);
    EXPECT_FALSE(block.read(256, &value, sizeof value));
    // 96 + 4 = 100 ends exactly at the new end and still counts as inside, while 256 + 4 above
    // does not.
    EXPECT_TRUE(block.read(96, &value, sizeof value));
    EXPECT_FALSE(SharedMemory().read(0, &value, sizeof value)) << "a closed block";
}

TEST(SharedMemory, RemoveAbandonedTakesOnlyBlocksNoLivingCreatorHolds)
{
    const QString prefix = blockName("sweep_");
    SharedMemory held;
    held.create(prefix + QStringLiteral("held"), 352);
    SharedMemory opened;
    opened.open(held.name()); // a reader does not keep a block alive, its creator does

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A creator killed before it could remove its block's name.
        auto* leaked = new SharedMemory;
        // SIGKILL lets no destructor run, so the name stays behind, while the system closes the
        // child's descriptors and with them its hold on the block.
        leaked->create(prefix + QStringLiteral("killed"), 352);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    // The sweep must wait for the child's end, as until then the child may still hold its block.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The result lists the names removed. The held block has the same prefix, so its absence from
    // the list shows that the sweep looks at more than the name.
    EXPECT_EQ(SharedMemory::removeAbandoned(prefix), QStringList { prefix + QStringLiteral("killed") });
    SharedMemory probe;
    EXPECT_THROW(probe.open(prefix + QStringLiteral("killed")), EOSError);
    probe.open(held.name());
    EXPECT_TRUE(probe.isOpen()) << "a block whose creator lives stays";
    EXPECT_TRUE(SharedMemory::removeAbandoned(prefix).isEmpty());
}

// Hosts starting and ending while others clear away what killed hosts left:
// a block is never removed between being made and being marked in use, nor
// after its creator closed it and another made one of the same name.
TEST(SharedMemory, BlocksMadeWhileOthersRemoveAbandonedOnesStayTheirCreators)
{
    const QString prefix = blockName("race_");
    const QString name = prefix + QStringLiteral("host");
    std::atomic<bool> done { false };
    const auto remover = [&] {
        // Runs without a pause, to hit the short time between a block's creation and its being
        // marked in use.
        while (!done.load())
            SharedMemory::removeAbandoned(prefix);
    };
    std::thread removers[] = { std::thread(remover), std::thread(remover) };
    // Counted by this thread alone, so it needs no atomic.
    int lost = 0;
    // Starts at 1 because a new block reads 0: a value not yet written cannot pass for the right
    // one.
    for (quint32 i = 1; i <= 3000; ++i) {
        // Ends with each round, which frees the name for the next block. A remover that had looked
        // at the old block could then take away the new one's name.
        SharedMemory block;
        block.create(name, 64);
        block.map();
        std::memcpy(block.data(), &i, sizeof i);
        SharedMemory other;
        quint32 seen = 0;
        try {
            other.open(name);
            // A different number means that the name led to some other block than the one just
            // made.
            if (!other.read(0, &seen, sizeof seen) || seen != i)
                ++lost;
        } catch (const EOSError&) {
            ++lost;
        }
    }
    // Must come before the joins, or the removers would loop on and the test would hang.
    done = true;
    for (std::thread& t : removers)
        t.join();
    EXPECT_EQ(lost, 0) << "blocks removed while their creators held them";
}
