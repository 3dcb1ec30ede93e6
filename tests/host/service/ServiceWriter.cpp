// A second host process for the tests: opens the business database and adds
// filter records to category 1 with the account codes <prefix>00 to
// <prefix><count - 1>, listing all records every few adds. Prints each
// failure and exits 1 when there was one.
#include "host/service/SqliteBusinessService.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: service_writer DATABASE PREFIX COUNT\n");
        return 2;
    }
    SqliteBusinessService service(args[1], QStringLiteral("admin"));
    const int count = args[3].toInt();
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        const QString km = args[2] + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        QString result;
        QString error;
        const QString add
            = QStringLiteral("<param ywlb=\"1\" jdfx=\"1\" km=\"%1\" old_jdfx=\"\" old_km=\"\"/>").arg(km);
        if (service.call(QStringLiteral("KMSXWH_Add_cg"), add, result, error) <= 0) {
            std::fprintf(stderr, "add %s: %s\n", qPrintable(km), qPrintable(error));
            ++failures;
        }
        if (i % 5 == 0
            && service.call(
                   QStringLiteral("KMSXWH_List"), QStringLiteral("<param ywlb=\"0\"/>"), result, error)
                < 0) {
            std::fprintf(stderr, "list: %s\n", qPrintable(error));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
