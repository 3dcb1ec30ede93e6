#include "module/host/Qlwaitform.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

using std::chrono::milliseconds;

// The window is parentless so that it shows over whichever window is active;
// the pointer clears itself if someone else frees it.
QPointer<QFrame> g_waitForm;

milliseconds g_showDelay { 500 };
milliseconds g_refresh { 50 };

// The progress bar counts in thousandths, so that any total fits its int range.
constexpr int kBarSteps = 1000;

QFrame* makeWaitForm()
{
    auto* form = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    form->setObjectName(QStringLiteral("qlWaitForm"));
    form->setAttribute(Qt::WA_ShowWithoutActivating);
    form->setFrameShape(QFrame::Box);
    form->setLineWidth(1);
    auto* label = new QLabel(form);
    label->setObjectName(QStringLiteral("lblText"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(240);
    // What a job adds: hidden while the window only shows a text.
    auto* bar = new QProgressBar(form);
    bar->setObjectName(QStringLiteral("pbProgress"));
    bar->setRange(0, kBarSteps);
    bar->setTextVisible(false);
    bar->setFixedHeight(12);
    bar->hide();
    auto* count = new QLabel(form);
    count->setObjectName(QStringLiteral("lblProgress"));
    count->setAlignment(Qt::AlignCenter);
    count->hide();
    auto* cancel = new QPushButton(QStringLiteral("取消"), form);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setToolTip(QStringLiteral("取消 (Esc)：做完当前这一条后停止"));
    cancel->setFocusPolicy(Qt::NoFocus);
    cancel->hide();
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(count);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    return form;
}

QLabel* textLabel(QFrame* form)
{
    return form->findChild<QLabel*>(QStringLiteral("lblText"));
}

// Sizes the window to its contents, centres it on the screen and paints it
// now: the caller goes on working without returning to the event loop, and
// the window would otherwise show its text only when the work is done.
void placeAndPaint(QFrame* form)
{
    form->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = form->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        form->move(frame.topLeft());
    }
    form->show();
    form->raise();
    form->repaint();
}

// Shows or hides what a job adds to the window.
void showJobParts(QFrame* form, bool visible)
{
    form->findChild<QProgressBar*>(QStringLiteral("pbProgress"))->setVisible(visible);
    form->findChild<QLabel*>(QStringLiteral("lblProgress"))->setVisible(visible);
    form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->setVisible(visible);
}

} // namespace

void ShowWaitForm(const QString& text)
{
    if (!g_waitForm)
        g_waitForm = makeWaitForm();
    textLabel(g_waitForm)->setText(text);
    placeAndPaint(g_waitForm);
}

void CloseWaitForm()
{
    if (g_waitForm) {
        // Freed at once, not later: the caller may show a new one right away.
        delete g_waitForm.data();
    }
}

QString FormatCount(qint64 count)
{
    static const QLocale chinese(QLocale::Chinese, QLocale::China);
    return chinese.toString(count);
}

// While the job lets events through, input meant for any other window is
// thrown away, and Esc anywhere cancels. Outside step() it lets everything
// pass, so that a box the job opens between two records can be answered.
class WaitJob::InputGuard : public QObject
{
public:
    explicit InputGuard(WaitJob* job) : m_job(job) { qApp->installEventFilter(this); }

    bool pumping = false;

    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!pumping)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_job->m_cancelled = true;
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::Close:
            break;
        default:
            return false;
        }
        if (inWaitForm(target))
            return false;
        // An ignored close event keeps its window open.
        event->ignore();
        return true;
    }

private:
    static bool inWaitForm(QObject* target)
    {
        if (!g_waitForm)
            return false;
        if (auto* widget = qobject_cast<QWidget*>(target))
            return widget == g_waitForm || g_waitForm->isAncestorOf(widget);
        if (auto* window = qobject_cast<QWindow*>(target))
            return window == g_waitForm->windowHandle();
        return false;
    }

    WaitJob* m_job;
};

WaitJob::WaitJob(const QString& text, qint64 total) : m_text(text), m_total(total)
{
    m_clock.start();
}

WaitJob::~WaitJob()
{
    finish();
}

void WaitJob::setTiming(milliseconds showDelay, milliseconds refresh)
{
    g_showDelay = showDelay;
    g_refresh = refresh;
}

bool WaitJob::step(qint64 done)
{
    if (m_finished)
        return !m_cancelled;
    const qint64 now = m_clock.elapsed();
    if (!m_shown) {
        if (now < g_showDelay.count())
            return true;
        show();
    } else if (now - m_lastRefresh < g_refresh.count()) {
        return !m_cancelled;
    }
    m_lastRefresh = now;
    refresh(done);
    return !m_cancelled;
}

void WaitJob::show()
{
    m_shown = true;
    m_tookOver = g_waitForm;
    if (m_tookOver)
        m_textBefore = textLabel(g_waitForm)->text();
    else
        g_waitForm = makeWaitForm();
    m_guard = std::make_unique<InputGuard>(this);
    textLabel(g_waitForm)->setText(m_text);
    showJobParts(g_waitForm, true);
    QObject::connect(g_waitForm->findChild<QPushButton*>(QStringLiteral("btnCancel")), &QPushButton::clicked,
        m_guard.get(), [this] { m_cancelled = true; });
    placeAndPaint(g_waitForm);
}

void WaitJob::refresh(qint64 done)
{
    if (!g_waitForm)
        return;
    g_waitForm->findChild<QLabel*>(QStringLiteral("lblProgress"))
        ->setText(FormatCount(done) + QStringLiteral(" / ") + FormatCount(m_total));
    const qint64 steps
        = m_total > 0 ? std::clamp<qint64>(done * kBarSteps / m_total, 0, kBarSteps) : kBarSteps;
    g_waitForm->findChild<QProgressBar*>(QStringLiteral("pbProgress"))->setValue(int(steps));
    m_guard->pumping = true;
    QCoreApplication::processEvents();
    m_guard->pumping = false;
}

void WaitJob::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    if (!m_shown)
        return;
    // Dropping the guard also drops the cancel button's connection to this job.
    m_guard.reset();
    if (!g_waitForm)
        return;
    if (!m_tookOver) {
        CloseWaitForm();
        return;
    }
    showJobParts(g_waitForm, false);
    textLabel(g_waitForm)->setText(m_textBefore);
    placeAndPaint(g_waitForm);
}

QString WaitJob::summary(const QString& verb, qint64 done) const
{
    const QString text = verb + u' ' + FormatCount(done) + QStringLiteral(" 条");
    if (done >= m_total)
        return text;
    return text
        + (m_cancelled ? QStringLiteral("，取消于第 %1 条") : QStringLiteral("，失败于第 %1 条"))
              .arg(FormatCount(done + 1));
}
