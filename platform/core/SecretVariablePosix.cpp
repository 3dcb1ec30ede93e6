// TakeSecretVariable on POSIX: the environment's strings are where environ
// points; those the process was started with lie in the block the system
// shows as /proc/PID/environ, and unsetenv only drops the pointers to them.
#include "platform/core/SecretVariable.h"

#include <QList>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

extern char** environ;

QString TakeSecretVariable(const char* name)
{
    const size_t length = std::strlen(name);
    // A process may be started with a name twice; getenv answers the first.
    QList<char*> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            entries.append(*entry);
    }
    if (entries.isEmpty())
        return {};
    const QString value = QString::fromLocal8Bit(entries.first() + length + 1);
    ::unsetenv(name);
    // The strings are not freed by unsetenv: they stay ours to overwrite.
    for (char* entry : std::as_const(entries))
        ::explicit_bzero(entry + length + 1, std::strlen(entry + length + 1));
    return value;
}
