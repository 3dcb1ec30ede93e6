// A process started with a secret in its environment: takes it, then writes
// what it took, what getenv still finds, and the bytes of its own
// /proc/self/environ, for SecretVariableTest to look at.
#include "platform/core/SecretVariable.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>

int main()
{
    const QString taken = TakeSecretVariable("QL_PROBE_SECRET");
    const char* left = std::getenv("QL_PROBE_SECRET");
    QFile environ(QStringLiteral("/proc/self/environ"));
    if (!environ.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray block = environ.readAll();
    std::printf("taken=%s\ngetenv=%s\nenviron=", taken.toUtf8().constData(), left ? left : "(none)");
    std::fwrite(block.constData(), 1, size_t(block.size()), stdout);
    return 0;
}
