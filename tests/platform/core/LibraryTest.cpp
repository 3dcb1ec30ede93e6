/*
 * Checks how Library turns Windows library names into the platform's file names, where it looks
 * for the files, and what a failed lookup reports. The name tests need only the mapped name and
 * path, while the lookup tests load libraries from QL_LOOKUP_FOLDER. The search folder is static
 * state that outlives a test, so the fixture sets it before a lookup test and clears it
 * afterwards.
 */
#include "platform/core/Library.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LibraryLookup : public ::testing::Test
{
protected:
    void SetUp() override { Library::setSearchFolder(QStringLiteral(QL_LOOKUP_FOLDER)); }
    void TearDown() override { Library::setSearchFolder({}); }
};

using LookupAnswer = int stdcall(int);

} // namespace

TEST(LibraryName, MapsWindowsFileNamesToThePlatformsFiles)
{
    struct Case
    {
        const char* given;
        const char* platform;
    };
    // The .dll suffix goes in either case, a folder in front stays before the lib prefix, and
    // names already in the platform's form pass unchanged, even with a version after .so.
    const Case cases[] = {
        { "qlCommon.dll", "libqlCommon.so" },
        { "qlSkin.DLL", "libqlSkin.so" },
        { "qlCommon", "libqlCommon.so" },
        { "plugins/qlKMSXWH.dll", "plugins/libqlKMSXWH.so" },
        { "libqlCommon.so", "libqlCommon.so" },
        { "libc.so.6", "libc.so.6" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Library::platformFileName(QString::fromUtf8(c.given)).toStdString(), c.platform) << c.given;
}

TEST(LibraryName, LooksBesideTheExecutableByDefault)
{
    // An empty folder selects the default, so the result does not depend on a folder set earlier.
    Library::setSearchFolder({});
    EXPECT_EQ(Library::resolvedPath(QStringLiteral("qlCommon.dll")),
        QCoreApplication::applicationDirPath() + QStringLiteral("/libqlCommon.so"));
}

TEST_F(LibraryLookup, FindsTheExportInTheSearchFolder)
{
    // Starts with text so that the check below proves a successful lookup clears it.
    QString why = QStringLiteral("stale");
    LookupAnswer* answer
        = Library::function<LookupAnswer>(QStringLiteral("qlLookupWithExport.dll"), "LookupAnswer", &why);
    ASSERT_NE(answer, nullptr) << why.toStdString();
    EXPECT_EQ(answer(1), 42);
    EXPECT_TRUE(why.isEmpty());
    // Looked up again at every call: the same address, the library loaded once.
    EXPECT_EQ(Library::function<LookupAnswer>(QStringLiteral("qlLookupWithExport"), "LookupAnswer"), answer);
}

TEST_F(LibraryLookup, GivesNothingWhenLibraryOrNameIsMissing)
{
    QTemporaryDir junk;
    ASSERT_TRUE(junk.isValid());
    QFile broken(junk.filePath(QStringLiteral("libqlBroken.so")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // The file stands under the mapped name of qlBroken.dll, so that case fails on the contents,
    // not on a missing file.
    broken.write("this is not a shared library\n");
    broken.close();

    struct Case
    {
        const char* name;
        QString file;
        const char* exportName;
    };
    const Case cases[] = {
        { "library without the export", QStringLiteral("qlLookupWithoutExport.dll"), "LookupAnswer" },
        { "unknown export", QStringLiteral("qlLookupWithExport.dll"), "NoSuchExport" },
        { "empty export name", QStringLiteral("qlLookupWithExport.dll"), "" },
        { "missing library", QStringLiteral("qlNoSuchLibrary.dll"), "LookupAnswer" },
        { "empty library name", QString(), "LookupAnswer" },
        // dlopen alone would find the system's C library by this name.
        { "system search path is not used", QStringLiteral("libc.so.6"), "printf" },
        { "file that is no library", junk.filePath(QStringLiteral("qlBroken.dll")), "LookupAnswer" },
    };
    for (const Case& c : cases) {
        // Fresh for each case, so an earlier case's message cannot satisfy the check.
        QString why;
        EXPECT_EQ(Library::procAddress(c.file, c.exportName, &why), nullptr) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}
