/*
 * Checks the shared memory block through which a host hands its colours to modules. One test
 * publishes a scheme and reads it back through a second mapping opened by name; the other kills a
 * process that owns a block and expects the next host to clear it away.
 */
#include "host/app/HostGlobalMemory.h"

#include "host/app/HostColourScheme.h"
#include "platform/core/Errors.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::uint32_t colourAt(const SharedMemory& block, std::size_t offset)
{
    std::uint32_t value = 0;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

TEST(HostGlobalMemory, PublishesTheColoursWhereAModuleFindsThem)
{
    // The process id in the handle keeps test runs going on at the same time from sharing a block
    // name.
    const qintptr handle = 700000 + QCoreApplication::applicationPid();
    HostColourScheme colours;
    colours.oddRow = QColor(0xFF, 0x00, 0x00);
    colours.evenRow = QColor(0x00, 0xFF, 0x00);
    colours.selectedRow = QColor(0x00, 0x00, 0xFF);
    colours.markedFont = QColor(0x12, 0x34, 0x56);

    HostGlobalMemory host;
    host.publish(handle, colours);
    EXPECT_EQ(host.block().name(), QStringLiteral("GlobalMemoryVariantOf%1").arg(handle));

    // What a module does on load: open the block by the name it builds.
    SharedMemory module;
    module.open(QStringLiteral("GlobalMemoryVariantOf%1").arg(handle));
    module.map();
    EXPECT_EQ(module.size(), 352);
    EXPECT_EQ(colourAt(module, 256), 0x0000FFu);
    EXPECT_EQ(colourAt(module, 260), 0x00FF00u);
    EXPECT_EQ(colourAt(module, 268), 0xFF0000u);
    // Red is the low byte: 0x12, 0x34, 0x56 lie in memory in that order, then 0, and read back as
    // 0x563412.
    EXPECT_EQ(colourAt(module, 308), 0x563412u);
    EXPECT_EQ(module.data()[0], 0);
    EXPECT_EQ(module.data()[351], 0);
}

TEST(HostGlobalMemory, RemovesTheBlockAKilledHostLeftBehind)
{
    // Named before the fork, so parent and child agree on it; the child's own process id would
    // differ.
    const QString leftOver = HostGlobalMemory::blockName(710000 + QCoreApplication::applicationPid());
    const pid_t host = ::fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        // SIGKILL runs no destructors, so nothing in the child removes the block.
        auto* block = new SharedMemory;
        block->create(leftOver, 352);
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(host, &status, 0), host);

    HostGlobalMemory next;
    // Another number than the leftover's, so the old name can't simply be taken over.
    next.publish(720000 + QCoreApplication::applicationPid(), HostColourScheme());
    SharedMemory probe;
    EXPECT_THROW(probe.open(leftOver), EOSError);
    probe.open(next.block().name());
    EXPECT_TRUE(probe.isOpen()) << "the new host's own block is there";
}

} // namespace
