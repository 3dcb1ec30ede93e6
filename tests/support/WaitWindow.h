#pragma once

// The host's wait window as a test sees it, and input that waits in the
// queue as a person's does while the program is busy.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

// The wait window on screen; nullptr when none.
inline QWidget* ShownWaitForm()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("qlWaitForm") && w->isVisible())
            return w;
    }
    return nullptr;
}

// What the wait window says about a job's progress ("3 / 10"); empty when it
// shows none.
inline QString WaitProgress()
{
    QWidget* form = ShownWaitForm();
    auto* count = form ? form->findChild<QLabel*>(QStringLiteral("lblProgress")) : nullptr;
    return count && count->isVisible() ? count->text() : QString();
}

// The wait window's cancel button while a job shows it; nullptr otherwise.
inline QPushButton* WaitCancelButton()
{
    QWidget* form = ShownWaitForm();
    auto* button = form ? form->findChild<QPushButton*>(QStringLiteral("btnCancel")) : nullptr;
    return button && button->isVisible() ? button : nullptr;
}

// A left click on the middle of `target`, posted: it arrives when the
// program next handles its events.
inline void PostClick(QWidget* target)
{
    const QPointF at = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(at);
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, {}));
    QCoreApplication::postEvent(
        target, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, {}, {}));
}
