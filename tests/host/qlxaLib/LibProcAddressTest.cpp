/*
 * Looks up exports by library name and export name in a folder of test libraries, expecting a
 * callable address or null. The fixture points the library search at that folder before each test
 * and resets it afterwards, because the setting is static and would reach other tests.
 */
#include "module/host/Dllinterface.h"

#include "platform/core/Library.h"

#include <gtest/gtest.h>

namespace {

using HostTwiceFn = int stdcall(int);

class LibProcAddress : public ::testing::Test
{
protected:
    void SetUp() override { Library::setSearchFolder(QStringLiteral(QL_HOST_LOOKUP_FOLDER)); }
    void TearDown() override { Library::setSearchFolder(QString()); }
};

TEST_F(LibProcAddress, FindsAnExportByItsWindowsLibraryName)
{
    void* address = GetLibProcAddress(QStringLiteral("qlGoodHostLib.dll"), QStringLiteral("HostTwice"));
    ASSERT_NE(address, nullptr);
    // The cast must match the export's real signature and calling convention, or the call is
    // undefined. 21 comes back doubled.
    EXPECT_EQ(reinterpret_cast<HostTwiceFn*>(address)(21), 42);
    // Asked again (callers look up at every call) it is the same entry.
    EXPECT_EQ(GetLibProcAddress(QStringLiteral("qlGoodHostLib.dll"), QStringLiteral("HostTwice")), address);
}

// Each failure gives the same null, so a caller cannot tell a missing library from a missing
// export. Export names are case-sensitive: hosttwice finds nothing where HostTwice is found above.
TEST_F(LibProcAddress, MissingLibraryOrExportGivesNothing)
{
    struct Case
    {
        const char* what;
        QString dll;
        QString name;
    };
    const Case cases[] = {
        { "library without that export", QStringLiteral("qlBareHostLib.dll"), QStringLiteral("HostTwice") },
        { "library that is not there", QStringLiteral("qlNoSuchLib.dll"), QStringLiteral("HostTwice") },
        { "export name in the wrong case", QStringLiteral("qlGoodHostLib.dll"), QStringLiteral("hosttwice") },
        { "empty export name", QStringLiteral("qlGoodHostLib.dll"), QString() },
        { "empty library name", QString(), QStringLiteral("HostTwice") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetLibProcAddress(c.dll, c.name), nullptr);
    }
    // The bare library itself loads: its visible export is found.
    EXPECT_NE(GetLibProcAddress(QStringLiteral("qlBareHostLib.dll"), QStringLiteral("HostOther")), nullptr);
}

} // namespace
