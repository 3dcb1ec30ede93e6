#include "host/app/HostMainWindow.h"
#include "host/app/HostOptions.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    return app.exec();
}
