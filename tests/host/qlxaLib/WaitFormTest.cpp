/*
 * Tests the wait window and WaitJob, which shows progress in that window during a loop and lets
 * the user cancel. The loop calls step with the number of items done before it starts the next
 * one, and stops when step returns false. finish, or else the destructor, takes away what the job
 * put up. The timing is static and shared by all jobs, so tests that change it set 500 ms and 50
 * ms again at the end.
 */
#include "module/host/Qlwaitform.h"

#include "support/WaitWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Searches all top-level widgets by object name, so a second window or one left open is counted
// too.
QList<QWidget*> openWaitForms()
{
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("qlWaitForm") && w->isVisible())
            found.append(w);
    }
    return found;
}

QString shownText()
{
    QWidget* form = ShownWaitForm();
    return form ? form->findChild<QLabel*>()->text() : QString();
}

TEST(WaitForm, ShowsChangesTextAndCloses)
{
    CloseWaitForm(); // nothing open: no effect

    ShowWaitForm(QStringLiteral("正在查找，请稍候..."));
    ASSERT_EQ(openWaitForms().size(), 1);
    EXPECT_EQ(shownText(), QStringLiteral("正在查找，请稍候..."));
    EXPECT_FALSE(openWaitForms()[0]->isModal());
    EXPECT_EQ(WaitProgress(), QString()) << "a plain text shows no progress";
    EXPECT_EQ(WaitCancelButton(), nullptr);

    ShowWaitForm(QStringLiteral("正在删除第 2 条"));
    EXPECT_EQ(openWaitForms().size(), 1) << "showing again reuses the open window";
    EXPECT_EQ(shownText(), QStringLiteral("正在删除第 2 条"));

    CloseWaitForm();
    EXPECT_TRUE(openWaitForms().isEmpty());

    ShowWaitForm(QStringLiteral("again"));
    EXPECT_EQ(shownText(), QStringLiteral("again"));
    CloseWaitForm();
}

class WaitJobTest : public ::testing::Test
{
protected:
    // Every step shows the window and lets events through.
    void SetUp() override { WaitJob::setTiming(0ms, 0ms); }
    // Also closes a window that a failed test may have left, so the next test starts without one.
    void TearDown() override
    {
        WaitJob::setTiming(500ms, 50ms);
        CloseWaitForm();
    }
};

TEST_F(WaitJobTest, AShortJobShowsNothing)
{
    // The window opens only after the first of these times. An hour cannot pass in three steps, so
    // it must stay hidden while step still answers true.
    WaitJob::setTiming(1h, 0ms);
    WaitJob job(QStringLiteral("正在删除所选的记录..."), 3);
    for (qint64 done = 0; done < 3; ++done)
        EXPECT_TRUE(job.step(done));
    EXPECT_TRUE(openWaitForms().isEmpty());
    EXPECT_FALSE(job.shown());
}

TEST_F(WaitJobTest, ShowsProgressAndCloses)
{
    {
        // finish is not called here: the end of this inner block destroys the job, and that alone
        // has to close the window.
        WaitJob job(QStringLiteral("正在删除所选的记录..."), 100000);
        EXPECT_TRUE(job.step(0));
        EXPECT_TRUE(job.shown());
        EXPECT_EQ(shownText(), QStringLiteral("正在删除所选的记录..."));
        EXPECT_EQ(WaitProgress(), QStringLiteral("0 / 100,000"));
        EXPECT_NE(WaitCancelButton(), nullptr);

        EXPECT_TRUE(job.step(99812));
        EXPECT_EQ(WaitProgress(), QStringLiteral("99,812 / 100,000"));
        // 99,812 * 1000 / 100,000 is 99.812 percent in thousandths, 998.12, and the bar shows the
        // whole part.
        EXPECT_EQ(ShownWaitForm()->findChild<QProgressBar*>()->value(), 998);
    }
    EXPECT_TRUE(openWaitForms().isEmpty()) << "the job closes the window it opened";
}

TEST_F(WaitJobTest, GivesBackAWindowItTookOver)
{
    // This window was open before the job, so the job does not own it. finish must take off the
    // count and the cancel button but leave the window and its text.
    ShowWaitForm(QStringLiteral("正在努力为您筛选数据，请稍候..."));
    WaitJob job(QStringLiteral("正在努力为您筛选数据，请稍候..."), 10);
    job.step(4);
    EXPECT_EQ(WaitProgress(), QStringLiteral("4 / 10"));
    job.finish();
    EXPECT_EQ(shownText(), QStringLiteral("正在努力为您筛选数据，请稍候..."));
    EXPECT_EQ(WaitProgress(), QString());
    EXPECT_EQ(WaitCancelButton(), nullptr);
}

TEST_F(WaitJobTest, CancelStopsAtTheNextStep)
{
    WaitJob job(QStringLiteral("正在删除所选的记录..."), 5);
    qint64 done = 0;
    for (; done < 5; ++done) {
        if (!job.step(done))
            break;
        // The click comes while the third record is worked on: that record
        // is finished, the fourth is never started.
        if (done == 2)
            PostClick(WaitCancelButton());
    }
    // Steps 0, 1 and 2 return true. The click waits in the event queue until step(3) handles
    // events, finds the cancel and returns false.
    EXPECT_EQ(done, 3);
    EXPECT_TRUE(job.cancelled());
    EXPECT_FALSE(job.step(3)) << "a cancelled job stays cancelled";
}

TEST_F(WaitJobTest, HoldsOffOtherInputButEscCancels)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("busy"));
    auto* button = new QPushButton(QStringLiteral("新建"), &window);
    // Shown first because a top-level widget has no windowHandle until its native window exists,
    // and the close event below is posted to that handle.
    window.show();
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });

    WaitJob job(QStringLiteral("正在删除所选的记录..."), 5);
    ASSERT_TRUE(job.step(0));
    // The click and the close event only wait in the queue. step(1) lets events through, so it is
    // there that the job has to throw both away.
    PostClick(button);
    QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    EXPECT_TRUE(job.step(1));
    EXPECT_EQ(clicks, 0) << "a click on another window is thrown away";
    EXPECT_TRUE(window.isVisible()) << "the other window cannot be closed meanwhile";

    // Goes to a button in the other window, so the job has to watch keys for the whole application
    // and not just for its own window.
    QCoreApplication::postEvent(button, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(job.step(2)) << "Esc anywhere cancels";
    // The job object lives to the end of the test and would go on holding input off without this
    // call.
    job.finish();

    PostClick(button);
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 1) << "input flows again after the job";
}

TEST(WaitJobSummary, SaysWhatWasDone)
{
    struct Row
    {
        const char* name;
        qint64 total;
        qint64 done;
        bool cancel;
        const char* expected;
    };
    // When done equals total the text is the bare count, even if a cancel came in late. Otherwise
    // it names the item after the last finished one, done + 1: 99,812 gives 99,813. Whether it
    // says cancelled or failed depends on the job having seen a cancel.
    const Row rows[] = {
        { "complete", 3, 3, false, "已删除 3 条" },
        { "complete with a late cancel", 3, 3, true, "已删除 3 条" },
        { "cancelled", 100000, 99812, true, "已删除 99,812 条，取消于第 99,813 条" },
        { "stopped by a failure", 5, 3, false, "已删除 3 条，失败于第 4 条" },
        { "failed at the first", 5, 0, false, "已删除 0 条，失败于第 1 条" },
    };
    // With no delay step(0) opens the window at once; the Esc below needs its cancel button as a
    // target.
    WaitJob::setTiming(0ms, 0ms);
    for (const Row& row : rows) {
        WaitJob job(QStringLiteral("正在删除所选的记录..."), row.total);
        job.step(0);
        if (row.cancel)
            QCoreApplication::postEvent(
                WaitCancelButton(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        // Besides setting the count, this step delivers the posted Esc, so the job knows of the
        // cancel before it finishes.
        job.step(row.done);
        job.finish();
        EXPECT_EQ(job.summary(QStringLiteral("已删除"), row.done), QString::fromUtf8(row.expected))
            << row.name;
    }
    WaitJob::setTiming(500ms, 50ms);
}

} // namespace
