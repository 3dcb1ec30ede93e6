#pragma once

#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <memory>

// The host's wait window: a small non-modal window that tells the user what
// is being done while a long operation runs. Showing it again while it is
// open changes its text; closing removes it. Both may be called when nothing
// is open.
void ShowWaitForm(const QString& text);
void CloseWaitForm();

// A long job of many records on the wait window: progress, cancel, and what
// was done at the end. The job runs on the user-interface thread, record by
// record; between two records it calls step(), which is the only place where
// the window handles events:
//
//     WaitJob job(QStringLiteral("正在删除所选的记录..."), rows);
//     qint64 done = 0;
//     for (; done < rows; ++done) {
//         if (!job.step(done))
//             break;              // cancelled: the next record is not touched
//         deleteOne(done);        // one business call, never interrupted
//     }
//     job.finish();
//     qlMsgBox(job.summary(QStringLiteral("已删除"), done), ...);
//
// For the first half second nothing shows and step() only reads a clock, so a
// short job costs nothing. Past it the wait window shows the job's text, the
// progress ("1,234 / 100,000" and a bar) and a "取消" button, and from then on
// step() lets the window repaint a few times a second. While it does, input to
// every other window is thrown away (clicks, keys, the wheel, closing a
// window), so that nothing else can start in the middle of the job; Esc, or a
// click on "取消", cancels. A modal box that the job itself opens between two
// steps (an error report) works as usual.
//
// When the wait window was already open (ShowWaitForm) the job takes it over
// and gives it back with its text at the end; otherwise finish() closes it.
class WaitJob
{
public:
    WaitJob(const QString& text, qint64 total);
    ~WaitJob();
    WaitJob(const WaitJob&) = delete;
    WaitJob& operator=(const WaitJob&) = delete;

    // Between two records, with `done` of them finished. False once the user
    // has cancelled: the caller stops before the next record.
    bool step(qint64 done);

    // Ends the job: the window closes (or goes back to its plain text) and
    // input flows again. The destructor does it too; call it first when a
    // message follows, so that the message is not hidden behind the window.
    void finish();

    bool cancelled() const { return m_cancelled; }
    // Whether the window came up, i.e. the job ran past the delay.
    bool shown() const { return m_shown; }
    qint64 total() const { return m_total; }

    // What was done, `done` records having been finished, with `verb` such as
    // "已删除": "已删除 99,812 条" when all were done; after a cancel
    // "已删除 99,812 条，取消于第 99,813 条"; when the job stopped otherwise
    // (a failure) "已删除 3 条，失败于第 4 条".
    QString summary(const QString& verb, qint64 done) const;

    // How long a job runs before its window shows (half a second), and how
    // often it repaints after that. Tests set both to zero, so that every
    // step shows and handles events.
    static void setTiming(std::chrono::milliseconds showDelay, std::chrono::milliseconds refresh);

private:
    class InputGuard;
    void show();
    void refresh(qint64 done);

    QString m_text;
    qint64 m_total;
    QElapsedTimer m_clock;
    qint64 m_lastRefresh = 0;
    bool m_cancelled = false;
    bool m_shown = false;
    bool m_finished = false;
    // The plain window the job took over, and its text.
    bool m_tookOver = false;
    QString m_textBefore;
    std::unique_ptr<InputGuard> m_guard;
};

// A count of records as the wait window and the summaries write it: "99,812".
QString FormatCount(qint64 count);
