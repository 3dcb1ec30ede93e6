/*
 * Checks that a failure reaches the user as one message box and does not end the program. A
 * responder set on Application() answers each box with OK and records its text, caption and style
 * for the checks. One test throws three kinds of exception out of an event handler while the event
 * loop runs; the other asks a module for a window it cannot give.
 */
#include "host/app/HostApplication.h"

#include "host/app/KmsxwhModule.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Box
{
    QString text;
    QString caption;
    int style = -1;
};

// Answers every message box and keeps what it showed.
class BoxesSeen
{
public:
    BoxesSeen()
    {
        Application()->SetMessageBoxResponder([this](const QString& text, const QString& caption, int style) {
            boxes.push_back({ text, caption, style });
            return int(IDOK);
        });
    }
    // The responder holds a pointer to this object, so it has to be taken out before the object is
    // gone.
    ~BoxesSeen() { Application()->SetMessageBoxResponder({}); }

    std::vector<Box> boxes;
};

// An event handler that fails, as a module's handler might.
class FailingObject : public QObject
{
public:
    explicit FailingObject(std::function<void()> fail) : m_fail(std::move(fail)) { }
    bool event(QEvent* e) override
    {
        // Only the posted user event fails. Other events an object may receive go straight to
        // QObject.
        if (e->type() == QEvent::User)
            m_fail();
        return QObject::event(e);
    }

private:
    std::function<void()> m_fail;
};

TEST(HostApplication, ShowsAnErrorFromAnEventHandlerAndRunsOn)
{
    ASSERT_NE(qobject_cast<HostApplication*>(qApp), nullptr);
    Application()->SetTitle(QStringLiteral("财务核算系统"));

    struct Case
    {
        const char* name;
        std::function<void()> fail;
        const char* shown;
    };
    const Case cases[] = {
        { "platform error", [] { throw EDatabaseError(QStringLiteral("Field 'vc_km' not found")); },
            "Field 'vc_km' not found" },
        { "standard exception", [] { throw std::runtime_error("bad state"); }, "bad state" },
        { "anything else", [] { throw 42; }, "发生未知错误。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoxesSeen seen;
        FailingObject failing(c.fail);
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        bool ranOn = false;
        // The event is delivered only once the event loop runs, inside the wait below. The timer
        // sets its flag from that same loop, which shows that the loop still turns and was not
        // ended by the exception.
        QTimer::singleShot(0, [&] { ranOn = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ranOn, 2000);
        // Exactly one box per failure: none would hide the error, and two would tell it twice.
        ASSERT_EQ(seen.boxes.size(), 1u);
        EXPECT_EQ(seen.boxes[0].text.toStdString(), c.shown);
        EXPECT_EQ(seen.boxes[0].caption, "财务核算系统");
        EXPECT_EQ(seen.boxes[0].style, 16);
    }
}

TEST(HostApplication, MissingModuleIsToldInAStopBox)
{
    BoxesSeen seen;
    const KmsxwhModule module(QStringLiteral(HOSTAPP_NOEXPORT_MODULE));
    EXPECT_EQ(module.openWindow(), nullptr);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_EQ(seen.boxes[0].caption, "科目筛选维护");
    EXPECT_EQ(seen.boxes[0].style, 16);
    // The message has to name the function looked for in the module, so that the cause can be
    // found.
    EXPECT_TRUE(seen.boxes[0].text.contains("Show_KMSXWH")) << seen.boxes[0].text.toStdString();
}

} // namespace
