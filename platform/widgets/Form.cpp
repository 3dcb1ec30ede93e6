/*
 * Carries a top-level window from creation through showing and modal runs to closing, and lets its
 * handlers see keys first. Showing goes through setVisible, which settles OnCreate, position and
 * tab chain before the widget appears; showEvent then raises OnShow. ShowModal waits in an event
 * loop, or in the application's modal hook, and SetModalResult ends the loop once CloseQuery
 * agrees. Closing a modal window reaches the same setter through closeEvent, so m_modalResult
 * tells both paths whether the run is over.
 */
#include "platform/widgets/Form.h"

#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/ControlContainer.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window), TWinControl(this)
{
    SetTabFocusPolicy(Qt::NoFocus);
    ApplyWindowFlags();
}

TForm::~TForm()
{
    if (m_loop)
        m_loop->quit();
}

void TForm::SetBorderStyle(TFormBorderStyle value)
{
    m_borderStyle = value;
    ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle value)
{
    m_formStyle = value;
    ApplyWindowFlags();
}

void TForm::ApplyWindowFlags()
{
    Qt::WindowFlags flags = Qt::Window;
    switch (m_borderStyle) {
    case bsNone:
        flags |= Qt::FramelessWindowHint;
        break;
    case bsDialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint;
        break;
    case bsToolWindow:
    case bsSizeToolWin:
        flags = Qt::Tool;
        break;
    case bsSingle:
        flags |= Qt::MSWindowsFixedSizeDialogHint;
        break;
    case bsSizeable:
        break;
    }
    if (m_formStyle == fsStayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    // Qt hides a widget when its window flags change, so a visible form must be shown again. The
    // call to QWidget's version bypasses the creation and placement steps of TForm::setVisible.
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
        QWidget::setVisible(true);
}

void TForm::ApplyPosition()
{
    QWidget* centreOn = nullptr;
    if (m_position == poMainFormCenter) {
        centreOn = Application()->MainForm();
    } else if (m_position == poOwnerFormCenter) {
        centreOn = parentWidget() ? parentWidget()->window() : nullptr;
    } else if (m_position != poScreenCenter && m_position != poDesktopCenter) {
        return;
    }
    QRect area;
    // A hidden main form or owner, or the form itself, gives no area to centre on, so the primary
    // screen serves instead.
    if (centreOn && centreOn != this && centreOn->isVisible() && centreOn != Application())
        area = centreOn->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // For a free area of 1920 by 1080 at the origin, the centre is (959, 539), and a 400 by 300
    // form moves to (759, 389).
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TForm::DoCreate()
{
    if (m_created)
        return;
    // Set before the handler runs, so a handler that shows the form does not raise OnCreate again.
    m_created = true;
    if (OnCreate.assigned())
        OnCreate(this);
}

void TForm::setVisible(bool visible)
{
    if (visible && !m_created)
        DoCreate();
    // Placed once, after OnCreate, so the handler can still set Position or the size; later shows
    // leave the window where it was moved.
    if (visible && !isVisible() && !m_positioned) {
        m_positioned = true;
        ApplyPosition();
    }
    if (visible)
        ControlContainer::RebuildTabChain(this);
    QWidget::setVisible(visible);
}

void TForm::Show()
{
    setVisible(true);
}

void TForm::Close()
{
    close();
}

void TForm::SetModalResult(int value)
{
    m_modalResult = value;
    if (value == mrNone || !m_modal)
        return;
    if (!CloseQuery()) {
        m_modalResult = mrNone;
        return;
    }
    if (m_loop)
        m_loop->quit();
}

bool TForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery.assigned())
        OnCloseQuery(this, canClose);
    return canClose;
}

int TForm::ShowModal()
{
    m_modalResult = mrNone;
    m_modal = true;
    setWindowModality(Qt::ApplicationModal);
    // The destructor restores the non-modal state on every way out, exceptions included. It hides
    // the form without a close event, so it raises no OnClose.
    struct EndRun
    {
        TForm* form;
        ~EndRun()
        {
            form->m_modal = false;
            form->m_loop = nullptr;
            form->QWidget::setVisible(false);
            form->setWindowModality(Qt::NonModal);
        }
    } endRun { this };

    Show();
    if (const auto& hook = Application()->modalHook()) {
        hook(this);
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
    } else {
        QEventLoop loop;
        m_loop = &loop;
        // Tested before the loop first runs: a result set during Show, for instance by OnShow,
        // ends the run without waiting.
        while (m_modalResult == mrNone && isVisible())
            loop.exec(QEventLoop::DialogExec);
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
    }
    return m_modalResult;
}

QWidget* TForm::ActiveControl() const
{
    for (QWidget* w = focusWidget(); w && w != this; w = w->parentWidget()) {
        if (Role<TControl>(w))
            return w;
    }
    return nullptr;
}

void TForm::SelectNext(bool forward)
{
    focusNextPrevChild(forward);
}

bool TForm::focusNextPrevChild(bool next)
{
    ControlContainer::RebuildTabChain(this);
    return QWidget::focusNextPrevChild(next);
}

void TForm::showEvent(QShowEvent* event)
{
    // A dialog border is not sized by the user: the window manager is told
    // so (a fixed size), and then offers no maximise button for it either.
    if (m_borderStyle == bsDialog && !event->spontaneous())
        setFixedSize(size());
    QWidget::showEvent(event);
    if (!event->spontaneous() && OnShow.assigned())
        Application()->Guarded([this] { OnShow(this); });
}

void TForm::closeEvent(QCloseEvent* event)
{
    // A modal run asks when its result is set; any other window asks here.
    bool canClose = true;
    if (!m_modal) {
        canClose = CloseQuery();
    } else if (m_modalResult == mrNone) {
        // A refusal in CloseQuery puts the result back to mrNone, which keeps the window open. A
        // result that is already set was asked about before and is not asked about again.
        SetModalResult(mrCancel);
        canClose = m_modalResult != mrNone;
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    if (OnClose.assigned())
        OnClose(this);
    event->accept();
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
            auto* role = Role<TButton>(button);
            // The window check leaves out buttons of other forms owned by this one, which
            // findChildren also returns.
            if (role && role->Cancel() && button->isVisibleTo(this) && button->isEnabled()
                && button->window() == this) {
                button->click();
                return;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

bool TForm::PreviewKey(QWidget* receiver, QKeyEvent* event)
{
    if (m_inPreview)
        return false;
    if (OnKeyDown.assigned()) {
        int key = event->key();
        OnKeyDown(this, key, event->modifiers());
        if (key == 0)
            return true;
    }
    if (!OnKeyPress.assigned() || event->text().isEmpty())
        return false;
    const QChar original = event->text().at(0);
    QChar key = original;
    OnKeyPress(this, key);
    if (key.isNull())
        return true;
    if (key == original)
        return false;
    // The handler changed the character: the control gets the new one.
    m_inPreview = true;
    // Sending the new event can lead back here; m_inPreview then lets it through without calling
    // the handlers again. If the handler turns "a" into "A", the key code stays the same and only
    // the text changes.
    QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(key));
    QCoreApplication::sendEvent(receiver, &replaced);
    m_inPreview = false;
    return true;
}
