// The safe file operations on POSIX: writeFileSafely with mkstemp, write,
// fsync, rename and an fsync of the folder; renameUnlessExists with
// renameat2; readRegularFile with a non-blocking open and fstat.
#include "platform/core/SafeFile.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A temporary file this old belongs to no save under way: a save writes its
// file and renames it within moments.
constexpr time_t kStaleSeconds = 10 * 60;
constexpr QLatin1StringView kTempSuffix(".tmp");

// What mkstemp puts in place of its six X.
bool isRandomPart(QStringView part)
{
    for (const QChar c : part) {
        if (!(c.isDigit() || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

// Removes the temporary files of `fileName` (of any file when it is empty)
// that saves killed before their rename left in `folder`, once they are
// stale; otherwise every crash in the middle of a save would leave one more.
void removeStaleTempFiles(const QString& folder, const QString& fileName)
{
    const QString prefix = QStringLiteral(".") + fileName + QStringLiteral(".");
    // No name filter: the file's own name may hold wildcard characters.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString& name : names) {
        const qsizetype randomAt = name.size() - kTempSuffix.size() - 6;
        const bool named = fileName.isEmpty()
            ? randomAt > 2 && name.startsWith(u'.') && name.at(randomAt - 1) == u'.'
            : name.size() == prefix.size() + 6 + kTempSuffix.size() && name.startsWith(prefix);
        if (!named || !name.endsWith(kTempSuffix) || !isRandomPart(QStringView(name).mid(randomAt, 6)))
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kStaleSeconds)
            ::unlink(path.constData());
    }
}

void syncFolderOf(const QString& path)
{
    const int dir = ::open(
        QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The temporary file of one save, beside the file the save replaces (the
// target of a link): made with the file's permissions, or the usual ones for
// a new file; removed unless it is committed.
class TempFile
{
public:
    explicit TempFile(const QString& path)
    {
        if (path.isEmpty())
            throw EOSError::fromCode(ENOENT);
        const QFileInfo info(path);
        QString target = info.absoluteFilePath();
        if (info.isSymLink()) {
            // The whole chain of links resolved; a dangling link names its target.
            target = info.canonicalFilePath();
            if (target.isEmpty())
                target = info.symLinkTarget();
        }
        m_target = QFileInfo(target);
        // ".name.XXXXXX.tmp": a name no one else would give a file, so that
        // the stale ones can be told apart (removeStaleTempFiles).
        m_name = QFile::encodeName(m_target.absolutePath() + QStringLiteral("/.") + m_target.fileName()
            + QStringLiteral(".XXXXXX") + kTempSuffix);
        m_fd = ::mkostemps(m_name.data(), int(kTempSuffix.size()), O_CLOEXEC);
        if (m_fd < 0)
            throw EOSError::fromLastError();
        struct stat st;
        const mode_t mode
            = ::stat(QFile::encodeName(target).constData(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
        if (::fchmod(m_fd, mode) != 0)
            fail(errno);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_committed)
            ::unlink(m_name.constData());
    }

    int fd() const { return m_fd; }
    QString path() const { return QFile::decodeName(m_name); }

    [[noreturn]] void fail(int code)
    {
        ::close(m_fd);
        m_fd = -1;
        ::unlink(m_name.constData());
        throw EOSError::fromCode(code);
    }

    // Flushes what the file holds (whoever wrote it) to the disk and gives it
    // the target's name.
    void commit()
    {
        if (::fsync(m_fd) != 0)
            fail(errno);
        const int closed = ::close(m_fd);
        m_fd = -1;
        if (closed != 0)
            fail(errno);
        const QByteArray target = QFile::encodeName(m_target.absoluteFilePath());
        if (::rename(m_name.constData(), target.constData()) != 0)
            fail(errno);
        m_committed = true;
        // Make the rename itself durable; a folder that cannot be synced
        // still holds a whole file, old or new.
        syncFolderOf(m_target.absoluteFilePath());
        removeStaleTempFiles(m_target.absolutePath(), m_target.fileName());
    }

private:
    QFileInfo m_target;
    QByteArray m_name;
    int m_fd = -1;
    bool m_committed = false;
};

} // namespace

void writeFileSafely(const QString& path, const QByteArray& contents)
{
    TempFile temp(path);
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(temp.fd(), data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            temp.fail(errno);
        }
        data += n;
        left -= n;
    }
    temp.commit();
}

bool writeFileSafelyThrough(const QString& path, const std::function<bool(const QString& temporary)>& fill)
{
    TempFile temp(path);
    // The writer opens the file by its name and replaces what it holds; the
    // descriptor kept here still names the same file, so its sync covers
    // what the writer wrote.
    if (!fill(temp.path()))
        return false;
    temp.commit();
    return true;
}

void removeStaleTempFilesIn(const QString& folder)
{
    removeStaleTempFiles(folder, QString());
}

bool renameUnlessExists(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int rc = ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
        // A file system without the flag: a hard link fails just as well when
        // the name is taken.
        rc = ::link(source.constData(), target.constData());
        if (rc == 0)
            ::unlink(source.constData());
    }
    if (rc != 0) {
        if (errno == EEXIST)
            return false;
        throw EOSError::fromLastError();
    }
    syncFolderOf(to);
    return true;
}

QByteArray readRegularFile(const QString& path, qint64 maxBytes)
{
    // Non-blocking, so that opening a FIFO returns at once; the type is then
    // checked on the file that was opened, not on its name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EOSError::fromLastError();
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int code = errno;
        ::close(fd);
        throw EOSError::fromCode(code);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw QlError(QStringLiteral("「%1」不是普通文件").arg(path));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        throw QlError(QStringLiteral("「%1」有 %2 字节，超过了 %3 字节的上限")
                          .arg(path)
                          .arg(qint64(st.st_size))
                          .arg(maxBytes));
    }
    // Read at most one byte more than its size: a file that grows meanwhile
    // is refused rather than read without end.
    QByteArray contents(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < contents.size()) {
        const ssize_t n = ::read(fd, contents.data() + got, size_t(contents.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            throw EOSError::fromCode(code);
        }
        if (n == 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got > st.st_size)
        throw QlError(QStringLiteral("「%1」在读取时仍在变大").arg(path));
    contents.truncate(got);
    return contents;
}

bool createPrivateFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST)
            return false;
        throw EOSError::fromLastError();
    }
    // The umask can take bits away from 0600, never add any; fchmod puts
    // back what it took, so that the owner can still write.
    const int failed = ::fchmod(fd, 0600);
    const int code = errno;
    ::close(fd);
    if (failed != 0)
        throw EOSError::fromCode(code);
    return true;
}

void makePrivateFolder(const QString& path, bool restrictExisting)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // From the top down, so that each folder made lies in one that exists.
    QStringList missing;
    for (QString folder = absolute; !QFileInfo::exists(folder); folder = QFileInfo(folder).absolutePath()) {
        missing.prepend(folder);
        if (QFileInfo(folder).isRoot())
            break;
    }
    for (const QString& folder : std::as_const(missing)) {
        // Made by another process meanwhile: as good as made here.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            throw EOSError::fromLastError();
    }
    if (restrictExisting && missing.isEmpty() && ::chmod(QFile::encodeName(absolute).constData(), 0700) != 0)
        throw EOSError::fromLastError();
}
