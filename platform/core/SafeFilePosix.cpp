// writeFileSafely on POSIX: mkstemp, write, fsync, rename, fsync of the folder.
#include "platform/core/SafeFile.h"

#include "platform/core/Errors.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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

    QByteArray tempName = QFile::encodeName(
        targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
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
}
