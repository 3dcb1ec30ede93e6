// SharedMemory on POSIX shared memory objects (shm_open + mmap).
#include "platform/core/SharedMemory.h"

#include "platform/core/Errors.h"

#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// A POSIX object name is "/" and one path component. An empty name or one with
// a "/" of its own is no valid block name (Windows refuses "\" likewise).
bool systemName(const QString& name, QByteArray& out)
{
    if (name.isEmpty() || name.contains(u'/') || name.contains(QChar(0)))
        return false;
    out = '/' + name.toUtf8();
    return true;
}

// Whether `name` is still the name of the object open as `fd`: a name can be
// removed and given to a new object while a descriptor of the old one is
// held.
bool stillNamed(int fd, const QByteArray& name)
{
    const int current = ::shm_open(name.constData(), O_RDONLY | O_CLOEXEC, 0);
    if (current < 0)
        return false;
    struct stat held;
    struct stat named;
    const bool same = ::fstat(fd, &held) == 0 && ::fstat(current, &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
    ::close(current);
    return same;
}

// How often create() makes its block again when the name was taken from it
// before it could mark the block in use.
constexpr int kCreateAttempts = 16;

} // namespace

SharedMemory::~SharedMemory()
{
    close();
}

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1))
    , m_name(std::move(other.m_name))
    , m_size(std::exchange(other.m_size, 0))
    , m_created(std::exchange(other.m_created, false))
    , m_view(std::exchange(other.m_view, nullptr))
{
}

SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = std::exchange(other.m_handle, -1);
        m_name = std::move(other.m_name);
        m_size = std::exchange(other.m_size, 0);
        m_created = std::exchange(other.m_created, false);
        m_view = std::exchange(other.m_view, nullptr);
    }
    return *this;
}

bool SharedMemory::isOpen() const
{
    return m_handle >= 0;
}

void SharedMemory::open(const QString& name)
{
    close();
    QByteArray sysName;
    if (!systemName(name, sysName))
        fail(EINVAL);
    const int fd = ::shm_open(sysName.constData(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        fail(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        fail(code);
    }
    adopt(fd, name, false);
    m_size = static_cast<qsizetype>(st.st_size);
}

void SharedMemory::create(const QString& name, qsizetype size)
{
    close();
    QByteArray sysName;
    if (!systemName(name, sysName) || size < 1)
        fail(EINVAL);
    for (int attempt = 0;; ++attempt) {
        // Only the user who runs the host reaches its block.
        const int fd = ::shm_open(sysName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            fail(errno);
        // The shared lock is the mark "in use": it goes with the descriptor,
        // also when the process is killed. Until it is there the new block
        // looks abandoned, and whoever clears away abandoned blocks may
        // remove its name (and another process give it to a block of its
        // own): only a block still under its name once marked is ours.
        if (::flock(fd, LOCK_SH) != 0) {
            const int code = errno;
            ::close(fd);
            ::shm_unlink(sysName.constData());
            fail(code);
        }
        if (!stillNamed(fd, sysName)) {
            ::close(fd);
            if (attempt + 1 < kCreateAttempts)
                continue;
            fail(EAGAIN);
        }
        // A new object is empty; growing it fills it with zero bytes.
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            const int code = errno;
            ::shm_unlink(sysName.constData());
            ::close(fd);
            fail(code);
        }
        adopt(fd, name, true);
        m_size = size;
        return;
    }
}

void SharedMemory::openOrCreate(const QString& name, qsizetype size)
{
    // A block may appear or vanish between the two calls when another process
    // works on the same name; one retry settles either race.
    for (int attempt = 0;; ++attempt) {
        try {
            open(name);
            return;
        } catch (const EOSError& e) {
            if (e.code() != ENOENT || attempt > 0)
                throw;
        }
        try {
            create(name, size);
            return;
        } catch (const EOSError& e) {
            if (e.code() != EEXIST || attempt > 0)
                throw;
        }
    }
}

bool SharedMemory::read(qsizetype offset, void* buffer, qsizetype length) const
{
    if (!isOpen() || offset < 0 || length < 0)
        return false;
    auto* out = static_cast<char*>(buffer);
    qsizetype done = 0;
    while (done < length) {
        const ssize_t got = ::pread(static_cast<int>(m_handle), out + done,
            static_cast<size_t>(length - done), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

QStringList SharedMemory::removeAbandoned(const QString& prefix)
{
    // The names of POSIX shared memory objects, where the system lists them.
    const QDir folder(QStringLiteral("/dev/shm"));
    QStringList removed;
    for (const QString& name : folder.entryList({ prefix + u'*' }, QDir::Files | QDir::System)) {
        QByteArray sysName;
        if (!systemName(name, sysName))
            continue;
        const int fd = ::shm_open(sysName.constData(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0)
            continue;
        // An exclusive lock is granted only while no creator holds its
        // shared one. The name may have gone to a new block since it was
        // opened here: that one is not abandoned.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, sysName)
            && ::shm_unlink(sysName.constData()) == 0)
            removed << name;
        ::close(fd);
    }
    return removed;
}

void SharedMemory::map()
{
    if (!isOpen())
        fail(EBADF);
    if (m_view)
        return;
    void* view = ::mmap(nullptr, static_cast<size_t>(m_size), PROT_READ | PROT_WRITE, MAP_SHARED,
        static_cast<int>(m_handle), 0);
    if (view == MAP_FAILED)
        fail(errno);
    m_view = view;
}

void SharedMemory::unmap()
{
    if (m_view) {
        ::munmap(m_view, static_cast<size_t>(m_size));
        m_view = nullptr;
    }
}

void SharedMemory::close()
{
    unmap();
    if (m_handle >= 0) {
        // The name goes while the block is still marked in use: once the
        // mark is gone, the name may be removed by others and given to
        // another block.
        QByteArray sysName;
        if (m_created && systemName(m_name, sysName))
            ::shm_unlink(sysName.constData());
        ::close(static_cast<int>(m_handle));
    }
    m_handle = -1;
    m_name.clear();
    m_size = 0;
    m_created = false;
}

void SharedMemory::adopt(qintptr handle, const QString& name, bool created)
{
    m_handle = handle;
    m_name = name;
    m_created = created;
}

void SharedMemory::fail(int code)
{
    close();
    throw EOSError::fromCode(code);
}
