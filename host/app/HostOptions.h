#pragma once

#include <QString>
#include <QStringList>

// The host's command line. Parsing never exits the process: the caller
// decides what to do with help and with an error.
struct HostOptions
{
    QString database; // --db FILE or a PostgreSQL setting; empty: the host's ini, else the demo database
    QString user; // --user NAME: the name the log-in starts with; empty: none
    QString screenshot; // --screenshot FILE; empty: run interactively
    // --at first-screen: the picture as soon as the lists show their first
    // rows; complete (the default): once every list has all its rows.
    bool screenshotAtFirstScreen = false;
    QString setPasswordUser; // --set-password USER: set USER's password and end
    // --export FILE: write the account filter list to FILE (XLSX, or CSV by
    // its extension) and end; --category N: only business category N.
    QString exportFile;
    QString category;
    // --import FILE: add the rows of FILE to the list and end; --dry-run:
    // only check them.
    QString importFile;
    bool dryRun = false;
    bool help = false; // --help or -h
    bool version = false; // --version
    // The password for --user, from the environment (never an option: a
    // command line is visible to every user of the computer). Set by main.
    QString password;

    // The environment variable that holds the password of --user, for
    // scripts and screenshots, and the one that holds the new password of
    // --set-password.
    static constexpr const char* kPasswordVariable = "QL_PASSWORD";
    static constexpr const char* kNewPasswordVariable = "QL_NEW_PASSWORD";

    // --export or --import: the host does its work without a window.
    bool scripted() const { return !exportFile.isEmpty() || !importFile.isEmpty(); }

    // Empty when the arguments were understood, otherwise what was wrong.
    QString error;

    // `arguments` includes the program name first, as QCoreApplication gives it.
    static HostOptions parse(const QStringList& arguments);
    // The text --help prints.
    static QString helpText();
};
