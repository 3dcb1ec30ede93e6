#pragma once

// This process's own figures as Linux reports them in /proc/self/status.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

// The value in kB of a field such as "VmRSS:" or "VmHWM:"; -1 when there
// is none.
inline long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
