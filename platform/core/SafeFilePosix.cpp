// writeFileSafely on POSIX: mkstemp, write, fsync, rename, fsync of the folder.
#include "platform/core/SafeFile.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

// Removes the temporary files of `fileName` that saves killed before their
// rename left in `folder`, once they are stale; otherwise every crash in the
// middle of a save would leave one more.
void removeStaleTempFiles(const QString& folder, const QString& fileName)
{
    const QString prefix = QStringLiteral(".") + fileName + QStringLiteral(".");
    // No name filter: the file's own name may hold wildcard characters.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    const time_t now = ::time(nullptr);
    for (const QString& name : names) {
        if (name.size() != prefix.size() + 6 + kTempSuffix.size() || !name.startsWith(prefix)
            || !name.endsWith(kTempSuffix) || !isRandomPart(QStringView(name).mid(prefix.size(), 6)))
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        struct stat st;
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kStaleSeconds)
            ::unlink(path.constData());
    }
}

} // namespace

void writeFileSafely(const QString& path, const QByteArray& contents)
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
    const QFileInfo targetInfo(target);

    // ".name.XXXXXX.tmp": a name no one else would give a file, so that the
    // stale ones can be told apart (removeStaleTempFiles).
    QByteArray tempName = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.")
        + targetInfo.fileName() + QStringLiteral(".XXXXXX") + kTempSuffix);
    const int fd = ::mkostemps(tempName.data(), int(kTempSuffix.size()), O_CLOEXEC);
    if (fd < 0)
        throw EOSError::fromLastError();
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(tempName.constData());
        throw EOSError::fromCode(code);
    };

    struct stat st;
    const QByteArray targetName = QFile::encodeName(target);
    const mode_t mode = ::stat(targetName.constData(), &st) == 0 ? (st.st_mode & 07777) : newFileMode();
    if (::fchmod(fd, mode) != 0)
        fail(errno);

    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        data += n;
        left -= n;
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        throw EOSError::fromCode(code);
    }
    if (::rename(tempName.constData(), targetName.constData()) != 0) {
        const int code = errno;
        ::unlink(tempName.constData());
        throw EOSError::fromCode(code);
    }
    // Make the rename itself durable; a folder that cannot be synced still
    // holds a whole file, old or new.
    const int dir = ::open(
        QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    removeStaleTempFiles(targetInfo.absolutePath(), targetInfo.fileName());
}
