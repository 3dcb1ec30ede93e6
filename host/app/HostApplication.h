#pragma once

#include <QApplication>

#include <exception>

// The host's Qt application and its application-wide error handler. An
// error that escapes an event handler (a slot, an action, a module's code)
// ends here, as does one that escapes the platform's idle work; it is shown
// to the user in a stop box titled with the application's title, the event
// counts as not handled, and the host keeps running.
class HostApplication : public QApplication
{
    Q_OBJECT

public:
    HostApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Routes the platform's own error handler to this one. Call once the
    // platform's application object may be made.
    void installPlatformHandler();

    // Unattended (a screenshot run): message boxes are written to the error
    // output instead of waiting for a person, and answered with OK when OK is
    // the only button, otherwise with Cancel or No, so that nothing is done
    // that a person did not agree to.
    static void setUnattended();

    static void showError(const std::exception& error);
    static void showError(std::exception_ptr error);
    // The text shown for an error: its message, or a general text for an
    // error of unknown kind.
    static QString describe(const std::exception& error);
    static QString describe(std::exception_ptr error);
};
