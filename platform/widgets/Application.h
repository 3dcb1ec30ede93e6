#pragma once

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class QKeyEvent;
class QLocale;
class QTranslator;
class TForm;

// The one application object of the process, shared by the host, its
// packages and the modules it loads (they all link this one library). It is a
// hidden window of its own: its Handle names it, and forms that the host or a
// module creates with the application as owner are its children.
//
// It also runs what the platform does at idle time (the update handlers of the
// action lists on screen), dispatches shortcut keys to the pop-up menus and
// action lists of the focused window, and holds the two seams through which
// tests answer message boxes and modal forms.
class TApplication : public QWidget
{
    Q_OBJECT
public:
    // The object; made on first use (a QApplication must exist by then).
    static TApplication* instance();

    // An integer naming the hidden window, unique on this machine while the
    // process runs: the native window id where the platform's ids are
    // system-wide, the process id otherwise.
    int Handle() const { return m_handle; }

    QWidget* MainForm() const { return m_mainForm; }
    void SetMainForm(QWidget* form) { m_mainForm = form; }
    QString Title() const { return m_title; }
    void SetTitle(const QString& value) { m_title = value; }

    // Loads Qt's own translations (the texts of its buttons and dialogs) for
    // a Chinese locale, and Simplified Chinese for any other, as every text
    // of the program is Chinese; false when the translation is not there.
    bool InstallQtTranslations(const QLocale& locale);

    // Handles the events waiting in the queue and returns.
    void ProcessMessages();

    // What idle time does: runs the update handlers of the actions of every
    // action list whose window is on screen. Tests may call it on demand.
    void UpdateActions();
    // The number of the UpdateActions pass that is running, counted from 1;
    // 0 outside a pass. What a handler asks of the host cannot change within
    // one pass, so handlers may share one answer for the same number.
    quint64 UpdatePass() const { return m_updatePass; }

    // A Windows-style message box: style is the MB_ bit set (buttons in the
    // low nibble, icon in 0x10-0x40, default button in 0x100/0x200); the
    // result is the Windows button number (1 OK, 2 Cancel, 6 Yes, 7 No, ...).
    int MessageBox(const QString& text, const QString& caption, int style);
    using MessageBoxResponder = std::function<int(const QString& text, const QString& caption, int style)>;
    // When set, every message box goes to the responder instead of the screen
    // and its answer is the result. An empty responder restores the real box.
    void SetMessageBoxResponder(MessageBoxResponder responder) { m_responder = std::move(responder); }

    using ModalHook = std::function<void(TForm* form)>;
    // When set, it is called with each form that starts its modal run, once the
    // form is on screen; it acts as the user would. When it returns with the
    // form still open, the run ends with the cancel result, as if the window
    // had been closed, so that a test never waits for a person.
    void SetModalHook(ModalHook hook) { m_modalHook = std::move(hook); }
    const ModalHook& modalHook() const { return m_modalHook; }

    // Runs a handler that the event loop called (a click, a key, a pick, idle
    // work): an error it raises goes to HandleException instead of unwinding
    // through Qt, as errors reach the platform's application-wide handler.
    void Guarded(const std::function<void()>& handler);

    // Errors that reach the platform's own loops end here.
    using ExceptionHandler = std::function<void(const std::exception& error)>;
    void SetExceptionHandler(ExceptionHandler handler) { m_exceptionHandler = std::move(handler); }
    void HandleException(const std::exception& error);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TApplication();
    void Idle();
    bool DispatchKey(QWidget* receiver, QKeyEvent* event);

    int m_handle = 0;
    QPointer<QWidget> m_mainForm;
    QString m_title;
    MessageBoxResponder m_responder;
    ModalHook m_modalHook;
    ExceptionHandler m_exceptionHandler;
    bool m_inIdle = false;
    quint64 m_updatePasses = 0;
    quint64 m_updatePass = 0;
    QTranslator* m_qtTranslator = nullptr;
    const QEvent* m_keySeen = nullptr;
    QPointer<QWidget> m_keySeenAt;
};

// The application object, as the platform's global of that name.
TApplication* Application();

// Message box style bits and results, as Windows numbers them.
enum : int {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_ABORTRETRYIGNORE = 0x02,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_RETRYCANCEL = 0x05,
    MB_ICONHAND = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONASTERISK = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };
