// qlhost: the host application. Sets up the session (database, log-in,
// business service, colour block), then opens the main window; with
// --screenshot it opens the account filter maintenance, renders the window
// to a PNG file and ends.
#include "host/app/HostApplication.h"
#include "host/app/HostMainWindow.h"
#include "host/app/HostOptions.h"
#include "host/app/HostScreenshot.h"
#include "host/app/HostSession.h"
#include "host/app/HostSetPassword.h"
#include "host/app/KmsxwhModule.h"
#include "platform/widgets/Application.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    HostOptions options = HostOptions::parse(arguments);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qlhost: %s\nqlhost --help lists the options.\n", qUtf8Printable(options.error));
        return 2;
    }
    // Help and setting a password need no screen.
    if (options.help || !options.setPasswordUser.isEmpty()) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("qlhost"));
        if (!options.help)
            return runSetPassword(options);
        std::fputs(qUtf8Printable(HostOptions::helpText()), stdout);
        return 0;
    }

    HostApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qlhost"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QLHOST_VERSION));
    // Qt's buttons and dialogs in the program's language (确定, 取消, 是, 否).
    Application()->InstallQtTranslations(QLocale::system());
    options.password = qEnvironmentVariable(HostOptions::kPasswordVariable);
    // What the host starts does not inherit the password.
    qunsetenv(HostOptions::kPasswordVariable);

    const bool unattended = !options.screenshot.isEmpty();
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

    const KmsxwhModule module;
    HostMainWindow window;
    window.setSession(session->userName(), QDir::toNativeSeparators(session->database()));
    window.setKmsxwhMaker([&module] { return module.openWindow(); });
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
