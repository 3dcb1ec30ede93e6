// The host's command line: any arguments are either understood or answered
// with an error, never by ending the process; what was understood, written
// back as a command line, is understood the same way again.

#include "fuzz/FuzzCheck.h"
#include "host/app/HostOptions.h"

#include <QCoreApplication>

namespace {

// The arguments of the input: its pieces between zero bytes, as UTF-8.
QStringList argumentsOf(const uint8_t* data, size_t size)
{
    QStringList arguments { QStringLiteral("qlhost") };
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& piece : bytes.split('\0'))
        arguments << QString::fromUtf8(piece);
    return arguments;
}

QStringList commandLineOf(const HostOptions& options)
{
    QStringList arguments { QStringLiteral("qlhost") };
    const auto add = [&](const char* name, const QString& value) {
        if (!value.isEmpty())
            arguments << QLatin1String("--") + QLatin1String(name) + u'=' + value;
    };
    add("db", options.database);
    add("user", options.user);
    add("screenshot", options.screenshot);
    if (options.help)
        arguments << QStringLiteral("--help");
    return arguments;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // QCommandLineParser's messages name the application.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const HostOptions options = HostOptions::parse(argumentsOf(data, size));
    if (!options.error.isEmpty())
        return 0;
    for (const QString* value : { &options.database, &options.user, &options.screenshot })
        FUZZ_CHECK(value->isEmpty() || !value->trimmed().isEmpty(), "an understood value is not blank");
    const HostOptions again = HostOptions::parse(commandLineOf(options));
    FUZZ_CHECK(again.error.isEmpty(), "what was understood is understood again");
    FUZZ_CHECK(again.database == options.database && again.user == options.user
            && again.screenshot == options.screenshot && again.help == options.help,
        "written back, the options read the same");
    return 0;
}
