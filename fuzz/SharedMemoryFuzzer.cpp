// The module's attachment of the host's colour block, with a block of any
// size and content that the "host" then cuts or grows while it is mapped:
// attaching either succeeds for a block that holds the colours or raises
// EOSError and keeps nothing; every read of the colours gives what the block
// holds at that moment or, when it no longer holds them, nothing, and never
// faults; a block whose creator holds it is never taken for abandoned.

#include "fuzz/FuzzCheck.h"
#include "module/qlPubUtils.h"
#include "platform/core/Errors.h"
#include "platform/core/SharedMemory.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The host's side: a block made and held as the host makes it, so that a
// host starting meanwhile that clears away abandoned blocks never takes it,
// and resized and written through a descriptor of its own, so that any size
// (none too) can be given.
class HostBlock
{
public:
    explicit HostBlock(const QString& name) : m_name('/' + name.toUtf8())
    {
        // What a run killed in the middle left under this process's name.
        ::shm_unlink(m_name.constData());
        bool made = true;
        try {
            m_held.create(name, 1);
        } catch (const EOSError&) {
            made = false;
        }
        m_fd = made ? ::shm_open(m_name.constData(), O_RDWR, 0) : -1;
        FUZZ_CHECK(m_fd >= 0, "the host's block is made");
    }
    // The held block's close removes the name.
    ~HostBlock() { ::close(m_fd); }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // Gives the block `size` bytes, its content from `bytes` (zero after).
    void fill(const std::vector<uint8_t>& bytes, off_t size)
    {
        FUZZ_CHECK(::ftruncate(m_fd, 0) == 0 && ::ftruncate(m_fd, size) == 0, "the block is resized");
        m_content.assign(size_t(size), 0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), m_content.size()), m_content.begin());
        FUZZ_CHECK(::pwrite(m_fd, m_content.data(), m_content.size(), 0) == ssize_t(m_content.size()),
            "the block is written");
    }
    void resize(off_t size)
    {
        FUZZ_CHECK(::ftruncate(m_fd, size) == 0, "the block is resized");
        m_content.resize(size_t(size), 0);
    }

    std::optional<quint32> colourAt(qsizetype offset) const
    {
        if (size_t(offset) + 4 > m_content.size())
            return std::nullopt;
        quint32 value;
        std::memcpy(&value, m_content.data() + offset, sizeof value);
        return value;
    }

private:
    QByteArray m_name;
    SharedMemory m_held;
    int m_fd = -1;
    std::vector<uint8_t> m_content;
};

void checkColours(const HostBlock& host)
{
    const std::optional<TGlobalMemoryColors> colours = GlobalMemoryColors();
    const std::optional<quint32> font = host.colourAt(GlobalMemoryStateFontColor);
    FUZZ_CHECK(colours.has_value() == font.has_value(), "colours exactly while the block holds them");
    if (colours) {
        FUZZ_CHECK(colours->OddRow == *host.colourAt(GlobalMemoryOddRowColor)
                && colours->EvenRow == *host.colourAt(GlobalMemoryEvenRowColor)
                && colours->SelectedRow == *host.colourAt(GlobalMemorySelectedRowColor)
                && colours->StateFont == *font,
            "the colours the block holds");
    }
    FUZZ_CHECK(
        GlobalMemoryColor(GlobalMemoryOddRowColor) == host.colourAt(GlobalMemoryOddRowColor).value_or(0),
        "one colour, or 0 when the block does not hold it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const qint64 handle = qint64(::getpid()) * 100 + 17;
    const QString name = GlobalMemoryName(handle);
    HostBlock host(name);
    const off_t blockSize = in.ConsumeIntegralInRange<off_t>(0, 600);
    host.fill(in.ConsumeBytes<uint8_t>(size_t(blockSize)), blockSize);

    bool attached = false;
    try {
        AttachGlobalMemory(handle);
        attached = true;
    } catch (const EOSError& e) {
        FUZZ_CHECK(!e.systemMessage().isEmpty(), "a failure carries the system's message");
    }
    FUZZ_CHECK(
        attached == (blockSize >= GlobalMemorySize), "attached exactly when the block holds the colours");
    FUZZ_CHECK(attached == GlobalMemoryHandle().isOpen() && attached == (GlobalMemory() != nullptr),
        "a failed attach keeps nothing");
    if (attached) {
        checkColours(host);
        for (int i = in.ConsumeIntegralInRange(0, 6); i > 0; --i) {
            host.resize(in.ConsumeIntegralInRange<off_t>(0, 600));
            checkColours(host);
        }
    }
    FUZZ_CHECK(!SharedMemory::removeAbandoned(name).contains(name), "a held block is not abandoned");
    DetachGlobalMemory();
    FUZZ_CHECK(!GlobalMemoryColors().has_value(), "detached: no colours");
    return 0;
}
