#include "host/app/HostSession.h"

#include "host/app/HostColourScheme.h"
#include "host/app/HostOptions.h"
#include "host/qlxaLib/BusinessGateway.h"
#include "module/host/Dllinterface.h"
#include "module/host/Qliniutils.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Types.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

namespace {

class HostSessionTest : public ::testing::Test
{
protected:
    HostOptions optionsFor(const QString& user = {})
    {
        HostOptions options;
        options.database = dir.filePath("sub/host.db");
        options.user = user;
        return options;
    }

    QTemporaryDir dir;
};

TEST_F(HostSessionTest, NewDatabaseGetsDemoDataAndTheServiceIsInstalled)
{
    {
        const auto session = HostSession::open(optionsFor(), false);
        ASSERT_NE(session, nullptr);
        EXPECT_TRUE(session->createdDatabase());
        EXPECT_EQ(session->userCode(), "admin");
        EXPECT_EQ(session->userName(), "系统管理员");
        ASSERT_NE(BusinessGateway::service(), nullptr);

        Variant result;
        QString error;
        EXPECT_GE(BussinessMethod(QStringLiteral("KMSXWH_ywlbList"), QString(), result, error), 0)
            << error.toStdString();
        EXPECT_TRUE(result.toString().contains("z:row"));
    }
    EXPECT_EQ(BusinessGateway::service(), nullptr);

    // The host packages' ini file is the user's, in the user's folder.
    EXPECT_EQ(IniFilename, HostSession::userIniPath());
    EXPECT_TRUE(IniFilename.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME"))) << IniFilename.toStdString();

    // The user is matched without regard to case; the data is not made twice.
    const auto again = HostSession::open(optionsFor("LIHUA"), false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->createdDatabase());
    EXPECT_EQ(again->userCode(), "lihua");
}

TEST_F(HostSessionTest, UnknownUserIsRefusedAndNothingStaysInstalled)
{
    try {
        HostSession::open(optionsFor("nobody"), false);
        FAIL() << "an unknown user was let in";
    } catch (const QlError& error) {
        EXPECT_TRUE(error.message().contains("nobody")) << error.message().toStdString();
    }
    EXPECT_EQ(BusinessGateway::service(), nullptr);
}

TEST_F(HostSessionTest, PublishesTheColourBlockUnderTheApplicationHandle)
{
    const QString name = QStringLiteral("GlobalMemoryVariantOf%1").arg(Application()->Handle());
    {
        const auto session = HostSession::open(optionsFor(), false);
        SharedMemory module;
        module.open(name);
        module.map();
        std::uint32_t oddRow = 0;
        std::memcpy(&oddRow, module.data() + 256, 4);
        EXPECT_EQ(oddRow, ColorRefFromColor(HostColourScheme::read(HostSession::hostIniPath()).oddRow));
    }
    // The host that made the block takes its name with it.
    SharedMemory gone;
    EXPECT_THROW(gone.open(name), EOSError);
}

} // namespace
