/*
 * Makes the process-wide application object and runs the work it hooks into Qt's event loop. The
 * constructor filters the events of the QApplication and listens for the dispatcher's signal
 * before it blocks: key presses reach eventFilter and go on to DispatchKey, while idle time
 * reaches Idle and goes on to UpdateActions. Standard exceptions from both paths end in
 * HandleException, which calls the installed handler or else shows a message box. MessageBox in
 * turn asks the installed responder first and opens no window when there is one.
 */
#include "platform/widgets/Application.h"

#include "platform/widgets/ActionList.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/PopupMenu.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <QPushButton>
#include <memory>

TApplication* TApplication::instance()
{
    // The QPointer turns null when the object is destroyed, so a later call makes a new one
    // instead of returning a dangling pointer.
    static QPointer<TApplication> object;
    if (!object)
        object = new TApplication();
    return object;
}

TApplication* Application()
{
    return TApplication::instance();
}

TApplication::TApplication()
{
    setObjectName(QStringLiteral("Application"));
    setAttribute(Qt::WA_DontShowOnScreen);

    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb") || platform == QLatin1String("windows"))
        m_handle = int(winId());
    else
        m_handle = int(QCoreApplication::applicationPid());

    // The forms ask for 宋体; on this platform the Song face is AR PL UMing.
    QFont::insertSubstitution(QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"));
    QFont::insertSubstitution(QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"));

    qApp->installEventFilter(this);
    if (auto* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TApplication::Idle);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents();
}

void TApplication::Idle()
{
    // An error box opened below runs an event loop of its own, which goes idle too. The flag stays
    // set until that box is closed, so no second box piles up on it.
    if (m_inIdle)
        return;
    m_inIdle = true;
    try {
        UpdateActions();
    } catch (const std::exception& error) {
        HandleException(error);
    }
    m_inIdle = false;
}

void TApplication::UpdateActions()
{
    // Puts the enclosing pass's number back on the way out, also after an exception: a handler
    // that starts pass 6 within pass 5 leaves 5 behind, and the outermost pass leaves 0.
    struct Pass
    {
        quint64& running;
        const quint64 outer;
        ~Pass() { running = outer; }
    } pass { m_updatePass, m_updatePass };
    m_updatePass = ++m_updatePasses;
    for (TActionList* list : TActionList::AllLists()) {
        QWidget* owner = list->OwnerWidget();
        // A list without an owner widget has no window to ask and is updated in every pass.
        if (!owner || owner->window()->isVisible())
            list->UpdateActions();
    }
}

void TApplication::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        HandleException(error);
    }
}

void TApplication::HandleException(const std::exception& error)
{
    if (m_exceptionHandler) {
        m_exceptionHandler(error);
        return;
    }
    MessageBox(QString::fromUtf8(error.what()), m_title, MB_ICONHAND);
}

bool TApplication::InstallQtTranslations(const QLocale& locale)
{
    const QLocale chinese
        = locale.language() == QLocale::Chinese ? locale : QLocale(QLocale::Chinese, QLocale::China);
    auto translator = std::make_unique<QTranslator>(this);
    // A failed load returns before the installed translator is touched, and the unique_ptr frees
    // the new one, so the earlier texts stay in use.
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
        delete m_qtTranslator;
    }
    m_qtTranslator = translator.release();
    QCoreApplication::installTranslator(m_qtTranslator);
    return true;
}

int TApplication::MessageBox(const QString& text, const QString& caption, int style)
{
    if (m_responder)
        return m_responder(text, caption, style);

    QMessageBox box(QApplication::activeWindow());
    box.setText(text);
    box.setWindowTitle(caption);
    // The style packs three fields: 0x124, for example, gives icon 0x20 (a question), buttons 0x04
    // (Yes and No) and default index 1, which is No.
    switch (style & 0xF0) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    struct Choice
    {
        int result;
        QMessageBox::StandardButton button;
    };
    // The default index counts in the order of this list, not in the order on screen, which Qt
    // arranges by platform.
    QList<Choice> choices;
    switch (style & 0x0F) {
    case MB_OKCANCEL:
        choices = { { IDOK, QMessageBox::Ok }, { IDCANCEL, QMessageBox::Cancel } };
        break;
    case MB_ABORTRETRYIGNORE:
        choices = { { IDABORT, QMessageBox::Abort }, { IDRETRY, QMessageBox::Retry },
            { IDIGNORE, QMessageBox::Ignore } };
        break;
    case MB_YESNOCANCEL:
        choices
            = { { IDYES, QMessageBox::Yes }, { IDNO, QMessageBox::No }, { IDCANCEL, QMessageBox::Cancel } };
        break;
    case MB_YESNO:
        choices = { { IDYES, QMessageBox::Yes }, { IDNO, QMessageBox::No } };
        break;
    case MB_RETRYCANCEL:
        choices = { { IDRETRY, QMessageBox::Retry }, { IDCANCEL, QMessageBox::Cancel } };
        break;
    default:
        choices = { { IDOK, QMessageBox::Ok } };
        break;
    }
    QMessageBox::StandardButtons buttons;
    for (const Choice& c : choices)
        buttons |= c.button;
    box.setStandardButtons(buttons);
    const int defaultIndex = (style >> 8) & 0x0F;
    if (defaultIndex < choices.size())
        box.setDefaultButton(choices[defaultIndex].button);
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Choice& c : choices) {
        if (c.button == clicked)
            return c.result;
    }
    // Reached when the clicked button is none of the choices: a box with a single button gives
    // IDOK, a larger one IDCANCEL, even if it has no Cancel button.
    return choices.size() == 1 ? IDOK : IDCANCEL;
}

bool TApplication::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) {
        // The address marks one key event and may be used again by a later one, so it is forgotten
        // once a key is released.
        if (event->type() == QEvent::KeyRelease)
            m_keySeen = nullptr;
        return false;
    }
    if (!watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    // An unhandled key travels up to the parents and passes here again at
    // each step; it is dispatched once, at the widget that got it first.
    if (event == m_keySeen && m_keySeenAt && m_keySeenAt != receiver && receiver->isAncestorOf(m_keySeenAt))
        return false;
    m_keySeen = event;
    m_keySeenAt = receiver;
    try {
        return DispatchKey(receiver, static_cast<QKeyEvent*>(event));
    } catch (const std::exception& error) {
        HandleException(error);
        // The key counts as handled, so the control does not act on it after the error.
        return true;
    }
}

bool TApplication::DispatchKey(QWidget* receiver, QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_unknown)
        return false;
    // The platform knows one Enter key and no keypad flag: the keypad's Enter
    // and Delete are the same shortcuts as the main keys.
    const Qt::Key main = key == Qt::Key_Enter ? Qt::Key_Return : Qt::Key(key);
    const QKeySequence shortcut(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, main));

    // First the pop-up menus of the control and of its parents, then the
    // action lists of the window, front list first.
    for (QWidget* w = receiver; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* control = Role<TControl>(w); control && control->PopupMenu()) {
            if (control->PopupMenu()->IsShortCut(shortcut))
                return true;
        }
    }
    QWidget* window = receiver->window();
    for (TActionList* list : TActionList::ListsOf(window)) {
        if (list->IsShortCut(shortcut))
            return true;
    }

    // A form that previews keys sees each character before its control does.
    auto* form = qobject_cast<TForm*>(window);
    // This comes last, so a key that a menu or an action has taken is not previewed; a true result
    // keeps the key from the control.
    if (form && form->KeyPreview())
        return form->PreviewKey(receiver, event);
    return false;
}
