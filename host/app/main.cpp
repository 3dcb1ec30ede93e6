// qlhost: the host application. Sets up the session (database, log-in,
// business service, colour block), then opens the main window; with
// --screenshot it opens the account filter maintenance, renders the window
// to a PNG file and ends; with --export or --import it writes or reads the
// account filter list's file and ends, without a window.
#include "host/app/HostApplication.h"
#include "host/app/HostListFiles.h"
#include "host/app/HostMainWindow.h"
#include "host/app/HostOptions.h"
#include "host/app/HostScreenshot.h"
#include "host/app/HostSession.h"
#include "host/app/HostSetPassword.h"
#include "host/app/HostSystemMenu.h"
#include "host/app/KmsxwhModule.h"
#include "platform/core/SecretVariable.h"
#include "platform/widgets/Application.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>

#include <QCoreApplication>

#include <cstdio>
#include <memory>

namespace {

// Lets the lists that stream in load the rest of their rows (each says so
// by its property "Loading"); they load while the event loop waits.
void waitForLists(QObject* window)
{
    const auto loading = [window] {
        for (const QObject* child : window->findChildren<QObject*>()) {
            if (child->property("Loading").toBool())
                return true;
        }
        return false;
    };
    while (loading())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    HostOptions options = HostOptions::parse(arguments);
    // Out of the environment before any thread of Qt's runs: neither what the
    // host starts nor a reader of /proc/PID/environ finds the password.
    options.password = TakeSecretVariable(HostOptions::kPasswordVariable);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qlhost: %s\nqlhost --help lists the options.\n", qUtf8Printable(options.error));
        return 2;
    }
    // The version needs no application at all; help and setting a password
    // need no screen.
    if (options.version) {
        std::fputs("qlhost " QLHOST_VERSION "\n", stdout);
        return 0;
    }
    if (options.help || !options.setPasswordUser.isEmpty()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("qlhost"));
        if (!options.help)
            return runSetPassword(options);
        std::fputs(qUtf8Printable(HostOptions::helpText()), stdout);
        return 0;
    }

    // A script's export or import shows no window: it needs no screen either.
    if (options.scripted() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    HostApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qlhost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QLHOST_VERSION));
    // The installed menu entry and icon (packaging/): the desktop shows the
    // window under the entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("qlhost"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("qlhost")));
    // Qt's buttons and dialogs in the program's language (确定, 取消, 是, 否).
    Application()->InstallQtTranslations(QLocale::system());

    const bool unattended = !options.screenshot.isEmpty() || options.scripted();
    // Nobody can answer a log-in dialog or a message box on a platform
    // without a screen.
    const QString platform = QGuiApplication::platformName();
    const bool canAsk
        = !unattended && platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    Application()->SetTitle(QStringLiteral("财务核算系统"));
    app.installPlatformHandler();
    if (!canAsk)
        HostApplication::setUnattended();

    std::unique_ptr<HostSession> session;
    try {
        session = HostSession::open(options, canAsk);
    } catch (...) {
        HostApplication::showError(std::current_exception());
        return 1;
    }
    // The person cancelled the log-in.
    if (!session)
        return 0;
    try {
        if (!options.exportFile.isEmpty())
            return HostListFiles::exportList(options.exportFile, options.category);
        if (!options.importFile.isEmpty())
            return HostListFiles::importFile(options.importFile, options.dryRun);
    } catch (...) {
        HostApplication::showError(std::current_exception());
        return HostListFiles::FileRefused;
    }

    const KmsxwhModule module;
    HostMainWindow window;
    window.setSession(
        session->userName(), QDir::toNativeSeparators(session->database()), session->connectionNotice());
    window.setKmsxwhMaker([&module] { return module.openWindow(); });
    const HostSystemMenu systemMenu(window, *session);
    Application()->SetMainForm(&window);
    window.placeOnScreen();
    window.show();

    if (!unattended)
        return app.exec();

    // The host's window as the user sees it, the maintenance in its tab.
    // Outside the event loop an error of the module's comes here, not to the
    // application's handler.
    try {
        if (!window.openKmsxwh())
            return 1;
    } catch (...) {
        HostApplication::showError(std::current_exception());
        return 1;
    }
    if (!options.screenshotAtFirstScreen)
        waitForLists(&window);
    QString error;
    if (!saveScreenshot(&window, options.screenshot, error)) {
        std::fprintf(stderr, "qlhost: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stdout, "qlhost: screenshot written to %s\n",
        qUtf8Printable(QDir::toNativeSeparators(options.screenshot)));
    for (const QString& line : shownTexts(&window))
        std::fprintf(stdout, "qlhost: %s\n", qUtf8Printable(line));
    return 0;
}
