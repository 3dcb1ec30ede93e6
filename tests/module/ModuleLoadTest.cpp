// The module as the host meets it: a library file loaded at run time and
// reached through its two exports only.
//
// What the module does at load happens once per process, so each case that
// loads it under its own conditions needs a process of its own; CTest runs
// every case alone. A case that finds the module loaded already skips.
#include "platform/core/Errors.h"
#include "platform/core/SharedMemory.h"
#include "platform/widgets/Application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QWidget>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using ShowFunction = void* (*)(const char16_t*, qint32, qint32*);
using ListFunction = void* (*)(QObject*, qint32, void*, void*);

// The block's name as the host makes it from its application object.
QString blockName()
{
    return QStringLiteral("GlobalMemoryVariantOf%1").arg(Application()->Handle());
}

// How many views of the block this process has mapped.
int viewsOfBlock()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray suffix = "/dev/shm/" + blockName().toUtf8();
    int views = 0;
    for (const QByteArray& line : maps.readAll().split('\n'))
        views += line.trimmed().endsWith(suffix) ? 1 : 0;
    return views;
}

class Module
{
public:
    Module() { m_handle = ::dlopen(QL_MODULE_FILE, RTLD_NOW | RTLD_LOCAL); }
    ~Module() { unload(); }
    static bool loadedAlready() { return ::dlopen(QL_MODULE_FILE, RTLD_NOW | RTLD_NOLOAD) != nullptr; }

    bool loaded() const { return m_handle != nullptr; }
    ShowFunction show() const { return reinterpret_cast<ShowFunction>(::dlsym(m_handle, "Show_KMSXWH")); }
    ListFunction list() const
    {
        return reinterpret_cast<ListFunction>(::dlsym(m_handle, "SHOW_KMSXWH_List"));
    }
    void unload()
    {
        if (m_handle)
            ::dlclose(m_handle);
        m_handle = nullptr;
    }

private:
    void* m_handle = nullptr;
};

// The window loads its categories at creation; without a business service
// that fails, and the box that says so is answered here instead of waiting
// for a person.
struct AnsweredBoxes
{
    AnsweredBoxes()
    {
        Application()->SetMessageBoxResponder([](const QString&, const QString&, int) { return 1; });
    }
    ~AnsweredBoxes() { Application()->SetMessageBoxResponder({}); }
};

#define REQUIRE_FRESH_PROCESS()                                                                              \
    if (Module::loadedAlready())                                                                             \
    GTEST_SKIP() << "the module is loaded in this process already; run this case alone"

TEST(ModuleSymbols, ExportExactlyTheTwoEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral(QL_NM),
        { QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(QL_MODULE_FILE) });
    ASSERT_TRUE(nm.waitForFinished(30000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    QSet<QString> defined;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 3)
            defined.insert(QString::fromLatin1(parts.at(2)));
    }
    EXPECT_EQ(defined, (QSet<QString> { QStringLiteral("Show_KMSXWH"), QStringLiteral("SHOW_KMSXWH_List") }));
}

TEST(ModuleStart, MapsTheBlockTheHostMadeAndLetsGoAtUnload)
{
    REQUIRE_FRESH_PROCESS();
    SharedMemory host;
    host.create(blockName(), 352);
    host.map();
    host.data()[256] = 0x12;
    ASSERT_EQ(viewsOfBlock(), 1);

    Module module;
    ASSERT_TRUE(module.loaded()) << ::dlerror();
    EXPECT_EQ(viewsOfBlock(), 2) << "the module maps the host's block";
    EXPECT_EQ(host.data()[256], 0x12) << "and leaves it as the host wrote it";
    const AnsweredBoxes boxes;
    delete static_cast<QWidget*>(module.show()(nullptr, 0, nullptr));

    module.unload();
    if (Module::loadedAlready())
        GTEST_SKIP() << "the system keeps the module loaded; its stop cannot be seen";
    EXPECT_EQ(viewsOfBlock(), 1) << "unloading unmaps the module's view";
}

TEST(ModuleStart, WithoutAHostBlockStartsWithoutOneAndMakesNone)
{
    REQUIRE_FRESH_PROCESS();
    ::shm_unlink(('/' + blockName().toUtf8()).constData());
    Module module;
    ASSERT_TRUE(module.loaded()) << ::dlerror();
    EXPECT_EQ(viewsOfBlock(), 0);
    SharedMemory peer;
    EXPECT_THROW(peer.open(blockName()), EOSError) << "a zero-filled block would paint black on black";
    const AnsweredBoxes boxes;
    delete static_cast<QWidget*>(module.show()(nullptr, 0, nullptr));
}

TEST(ModuleStart, AFailedStartIsRaisedByTheExportsAndTheHostRunsOn)
{
    REQUIRE_FRESH_PROCESS();
    // A block of no bytes: it opens, but no view of it can be mapped.
    const QByteArray name = '/' + blockName().toUtf8();
    ::shm_unlink(name.constData());
    // Held while the module starts, as a host holds its block.
    const int fd = ::shm_open(name.constData(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_SH), 0);

    Module module;
    ASSERT_TRUE(module.loaded()) << ::dlerror();
    EXPECT_EQ(viewsOfBlock(), 0);
    qint32 result = 77;
    try {
        module.show()(nullptr, 0, &result);
        ADD_FAILURE() << "Show_KMSXWH gave a window";
    } catch (const EOSError& e) {
        EXPECT_EQ(e.code(), EINVAL);
        EXPECT_FALSE(e.systemMessage().isEmpty());
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("系统错误，代码：%1。\n").arg(EINVAL)))
            << e.message().toStdString();
    }
    EXPECT_EQ(result, 77);
    QWidget parent;
    EXPECT_THROW(module.list()(&parent, 0, nullptr, nullptr), EOSError);
    EXPECT_TRUE(parent.children().isEmpty());
    ::shm_unlink(name.constData());
    ::close(fd);
}

TEST(ModuleExports, ShowKmsxwhGivesAnUnshownWindowOfTheApplication)
{
    const AnsweredBoxes boxes;
    Module module;
    ASSERT_TRUE(module.loaded()) << ::dlerror();
    struct Row
    {
        const char* shows;
        bool withResult;
    };
    for (const Row& row :
        { Row { "a null third argument is left alone", false }, Row { "a given one gets 0", true } }) {
        qint32 result = 77;
        auto* window
            = static_cast<QWidget*>(module.show()(u"ignored", 5, row.withResult ? &result : nullptr));
        ASSERT_NE(window, nullptr) << row.shows;
        EXPECT_STREQ(window->metaObject()->className(), "TFrmKMSXWH_Container");
        EXPECT_EQ(window->parent(), Application());
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(result, row.withResult ? 0 : 77) << row.shows;
        delete window;
    }
}

TEST(ModuleExports, ListsFillTheirParentWithEmptyNames)
{
    Module module;
    ASSERT_TRUE(module.loaded()) << ::dlerror();
    QWidget parent;
    parent.resize(400, 300);
    auto* first = static_cast<QWidget*>(module.list()(&parent, 1, nullptr, nullptr));
    auto* second = static_cast<QWidget*>(module.list()(&parent, 2, nullptr, nullptr));
    parent.show();
    for (QWidget* frame : { first, second }) {
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(frame->metaObject()->className(), "TFramKMSXWH_List");
        EXPECT_EQ(frame->parent(), &parent);
        EXPECT_TRUE(frame->objectName().isEmpty());
        EXPECT_EQ(frame->geometry(), parent.contentsRect());
    }
}

} // namespace
