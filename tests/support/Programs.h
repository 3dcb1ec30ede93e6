#pragma once

// Independent programs that read and write the files the system makes:
// Debian's openpyxl (through its Python) and poppler's tools.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

// Runs a program and answers what it wrote; fails the test when it fails.
inline QString RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A Python script with its arguments, run by Debian's Python (which has
// openpyxl) whatever else the path offers first.
inline QString Python(const char* script, const QStringList& arguments)
{
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStringLiteral("python3");
    return RunProgram(python, QStringList { QStringLiteral("-c"), QString::fromUtf8(script) } + arguments);
}
