/*
 * Checks how KmsxwhModule turns a library file into a window. createWindow gives either a window
 * and an empty error, or null and a message with the cause and the file's name; both ways are
 * tried with libraries built for the purpose, and the default path is checked as well.
 */
#include "host/app/KmsxwhModule.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KmsxwhModule, TellsWhyThereIsNoWindow)
{
    struct Case
    {
        const char* name;
        QString file;
        const char* says;
    };
    const Case cases[] = {
        { "module file missing", QStringLiteral(HOSTAPP_FIXTURE_DIR "/libnot_there.so"), "找不到功能模块" },
        { "library without the export", QStringLiteral(HOSTAPP_NOEXPORT_MODULE), "Show_KMSXWH" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KmsxwhModule module(c.file);
        QString error;
        EXPECT_EQ(module.createWindow(error), nullptr);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QFileInfo(c.file).fileName())) << error.toStdString();
    }
}

TEST(KmsxwhModule, MakesTheWindowThroughTheExport)
{
    const KmsxwhModule module(QStringLiteral(HOSTAPP_FAKE_MODULE));
    QString error;
    // The test owns the window. Being declared after `module`, it is destroyed first, while the
    // module object it came from still exists.
    std::unique_ptr<QWidget> window(module.createWindow(error));
    ASSERT_NE(window, nullptr) << error.toStdString();
    EXPECT_EQ(window->objectName(), "FrmKMSXWH_Container");
    EXPECT_TRUE(error.isEmpty());
}

TEST(KmsxwhModule, LooksBesideTheExecutableByDefault)
{
    EXPECT_EQ(KmsxwhModule().path(), QCoreApplication::applicationDirPath() + "/libqlKMSXWH.so");
}

} // namespace
