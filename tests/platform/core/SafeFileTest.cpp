#include "platform/core/SafeFile.h"

#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Sets a file's modification time the given number of seconds back.
void age(const QString& path, time_t seconds)
{
    const timespec times[2] = { { ::time(nullptr) - seconds, 0 }, { ::time(nullptr) - seconds, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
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

// A save killed before its rename leaves its temporary file; a later save of
// the same file removes those that are old enough to belong to no save under
// way, and nothing else.
TEST(SafeFile, ALaterSaveRemovesTheStaleTemporaryFilesOfKilledSaves)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("x.ini"));
    writeFileSafely(target, "old");
    const struct
    {
        const char* name;
        time_t age;
        bool kept;
    } files[] = {
        { ".x.ini.AbC123.tmp", 3600, false }, // a killed save's, an hour old
        { ".x.ini.Zz9yY8.tmp", 3600 * 24 * 30, false },
        { ".x.ini.Qw3rTy.tmp", 5, true }, // may be a save under way in another process
        { ".x.ini.AbC12.tmp", 3600, true }, // not a temporary name: too short
        { ".x.ini.AbC1234.tmp", 3600, true }, // too long
        { ".x.ini.AbC-23.tmp", 3600, true }, // not mkstemp's alphabet
        { ".x.ini.AbC123", 3600, true },
        { ".x.ini.backup", 3600, true },
        { ".y.ini.AbC123.tmp", 3600, true }, // another file's
        { "x.ini.AbC123.tmp", 3600, true },
    };
    for (const auto& file : files) {
        const QString path = dir.filePath(QString::fromLatin1(file.name));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("half");
        }
        age(path, file.age);
    }

    writeFileSafely(target, "new");
    EXPECT_EQ(readAll(target), "new");
    for (const auto& file : files)
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(file.name))), file.kept) << file.name;
}
