#pragma once

#include "fuzz/FuzzCheck.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <utility>

// A file for one input of a harness, removed when the input is done so that
// a run leaves nothing behind. By name, on tmpfs where there is one: the safe
// save syncs the file at every input.
class ScratchFile
{
public:
    explicit ScratchFile(const char* name)
        : m_path(base() + QStringLiteral("/fuzz_%1_%2.ini").arg(QLatin1String(name)).arg(::getpid()))
    {
    }
    // A file at a path the code under test looks for by itself.
    explicit ScratchFile(QString path) : m_path(std::move(path)) { }
    ~ScratchFile() { QFile::remove(m_path); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const QString& path() const { return m_path; }

    void write(QByteArrayView content) const
    {
        QFile file(m_path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file opens");
        file.write(content.data(), content.size());
    }

private:
    static QString base()
    {
        return QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    }

    QString m_path;
};
