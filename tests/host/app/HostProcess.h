/*
 * Gives each test an empty temporary home and a blocking call that runs the program and returns
 * its exit code and output. Runs within one test share that home, so a later run finds the files
 * an earlier one left.
 */
#pragma once

// The real qlhost executable, run as a child process on the offscreen
// platform with its data and configuration folders in a temporary folder.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct HostRun
{
    // Stays -1 after a timeout, a failed start or a crash.
    int exitCode = -1;
    QString out;
    QString err;
};

class HostProcess : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    HostRun run(const QStringList& arguments, const QString& program = QStringLiteral(QLHOST_EXE),
        const QList<std::pair<QString, QString>>& variables = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed before the loop, so a password reaches the child only through `variables`.
        env.remove("QL_PASSWORD");
        env.remove("QL_NEW_PASSWORD");
        for (const auto& [name, value] : variables)
            env.insert(name, value);
        // Set after the loops, so these four override the same names in `variables`.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_DATA_HOME", home.filePath("data"));
        process.setProcessEnvironment(env);
        process.start(program, arguments);
        HostRun result;
        // Also false when the program could not be started.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "qlhost did not end";
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    QTemporaryDir home;
};
