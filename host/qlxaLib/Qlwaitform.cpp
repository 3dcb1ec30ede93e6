#include "module/host/Qlwaitform.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScreen>

namespace {

// The window is parentless so that it shows over whichever window is active;
// the pointer clears itself if someone else frees it.
QPointer<QFrame> g_waitForm;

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
    auto* layout = new QHBoxLayout(form);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(label);
    return form;
}

} // namespace

void ShowWaitForm(const QString& text)
{
    if (!g_waitForm)
        g_waitForm = makeWaitForm();
    g_waitForm->findChild<QLabel*>(QStringLiteral("lblText"))->setText(text);
    g_waitForm->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = g_waitForm->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        g_waitForm->move(frame.topLeft());
    }
    g_waitForm->show();
    g_waitForm->raise();
    // The caller goes on working without returning to the event loop: paint
    // now, or the window would show its text only when the work is done.
    g_waitForm->repaint();
}

void CloseWaitForm()
{
    if (g_waitForm) {
        // Freed at once, not later: the caller may show a new one right away.
        delete g_waitForm.data();
    }
}
