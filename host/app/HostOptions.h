#pragma once

#include <QString>
#include <QStringList>

// The host's command line. Parsing never exits the process: the caller
// decides what to do with help and with an error.
struct HostOptions
{
    QString database; // --db FILE or a PostgreSQL setting; empty: the host's ini, else the demo database
    QString user; // --user NAME; empty: the service's default user
    QString screenshot; // --screenshot FILE; empty: run interactively
    bool help = false; // --help or -h

    // Empty when the arguments were understood, otherwise what was wrong.
    QString error;

    // `arguments` includes the program name first, as QCoreApplication gives it.
    static HostOptions parse(const QStringList& arguments);
    // The text --help prints.
    static QString helpText();
};
