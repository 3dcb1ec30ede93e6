// A second process for the ini tests: saves an ini file over and over with
// the numbered contents START, START + 1, ... until it is killed, the way the
// find dialog saves its last conditions (open, write the keys, update, free).
// Prints "ready" and then "ack N" after each save, each line flushed at once.
#include "IniNumbered.h"

#include "module/host/Qliniutils.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: ini_saver FILE START\n");
        return 2;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (int number = args[2].toInt();; ++number) {
        TqlIniFile ini(args[1]);
        writeNumbered(ini, number);
        ini.UpdateFile();
        std::printf("ack %d\n", number);
        std::fflush(stdout);
    }
}
