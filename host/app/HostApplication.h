#pragma once

#include <QApplication>

#include <exception>

// The host's Qt application: the application-wide error handler. An error
// that escapes an event handler (a slot, an action, a module's code) ends
// here; it is shown to the user, the event counts as not handled, and the
// host keeps running.
class HostApplication : public QApplication
{
    Q_OBJECT

public:
    HostApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Shows the error that is being handled, as the handler does.
    static void showException(std::exception_ptr error);
    // The text shown for an error: its message, or a general text for an
    // error of unknown kind.
    static QString describe(std::exception_ptr error);
};
