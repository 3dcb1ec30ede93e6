#include "platform/core/SafeFile.h"

#include "platform/core/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The file behind a link is replaced and the link stays a link; the file keeps
// its permissions, which a temporary file would otherwise bring in as 0600.
TEST(SafeFile, ReplacesTheTargetOfALinkAndKeepsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    writeFileSafely(target, "old");
    const auto perms
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(target, perms));
    ASSERT_TRUE(QFile::link(target, link));

    writeFileSafely(link, "new");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(target), "new");
    // The 'user' bits only mirror the owner's for the current user.
    const auto userBits = QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    EXPECT_EQ(QFile::permissions(target) & ~userBits, perms);
}

TEST(SafeFile, AMissingFolderIsASystemError)
{
    QTemporaryDir dir;
    try {
        writeFileSafely(dir.filePath(QStringLiteral("no/such/folder/x.ini")), "x");
        FAIL() << "written into a missing folder";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.code(), ENOENT);
    }
}
