#include "host/app/HostMainWindow.h"
#include "host/app/HostOptions.h"
#include "host/app/HostScreenshot.h"

#include "host/app/HostApplication.h"

#include <cstdio>

int main(int argc, char** argv)
{
    HostApplication app(argc, argv);
    const HostOptions options = HostOptions::parse(app.arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "qlhost: %s\n", qPrintable(options.error));
        return 2;
    }
    if (options.help) {
        std::fputs(qPrintable(HostOptions::helpText()), stdout);
        return 0;
    }
    HostMainWindow window;
    window.show();
    if (!options.screenshot.isEmpty()) {
        QString error;
        if (!saveScreenshot(&window, options.screenshot, error)) {
            std::fprintf(stderr, "qlhost: %s\n", qPrintable(error));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
