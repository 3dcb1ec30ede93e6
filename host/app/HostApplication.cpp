/*
 * Turns an exception from either of two sources, Qt's event delivery or the platform's own
 * handler, into a text and shows it in a message box. Both routes meet in showErrorText, which
 * keeps one flag so that a single box is open at a time. The box goes through the platform's
 * Application object, so the responder set for unattended runs answers error boxes too.
 */
#include "host/app/HostApplication.h"

#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"

#include <cstdio>

HostApplication::HostApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool HostApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt does not support exceptions passing through its event loop, so they have to stop here.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showError(std::current_exception());
        return false;
    }
}

void HostApplication::installPlatformHandler()
{
    Application()->SetExceptionHandler([](const std::exception& error) { showError(error); });
}

void HostApplication::setUnattended()
{
    Application()->SetMessageBoxResponder([](const QString& text, const QString& caption, int style) {
        std::fprintf(stderr, "qlhost: [%s] %s\n", qUtf8Printable(caption), qUtf8Printable(text));
        // The low four bits select the buttons and the rest, such as the icon, is masked off:
        // MB_ICONHAND alone (0x10) gives 0, which is MB_OK, so an error box is answered with IDOK.
        switch (style & 0x0F) {
        case MB_OK:
            return int(IDOK);
        case MB_YESNO:
            return int(IDNO);
        default:
            return int(IDCANCEL);
        }
    });
}

namespace {

// An error raised while the box of an earlier one is open (a paint handler
// that fails each time the box uncovers it) is written to the error output
// instead of stacking up boxes.
void showErrorText(const QString& text)
{
    static bool showing = false;
    if (showing) {
        std::fprintf(stderr, "qlhost: %s\n", qUtf8Printable(text));
        return;
    }
    showing = true;
    try {
        Application()->MessageBox(text, Application()->Title(), MB_ICONHAND);
    } catch (...) {
        // Without this reset, a box that throws would leave the flag set and send later errors to
        // the error output only.
        showing = false;
        throw;
    }
    showing = false;
}

} // namespace

void HostApplication::showError(const std::exception& error)
{
    showErrorText(describe(error));
}

void HostApplication::showError(std::exception_ptr error)
{
    showErrorText(describe(error));
}

QString HostApplication::describe(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const QlError*>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

QString HostApplication::describe(std::exception_ptr error)
{
    try {
        // Rethrowing is how the type behind the pointer is found; the pointer must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return QStringLiteral("发生未知错误。");
    }
}
