#pragma once

// Steps of the tests that run a second program and kill it as a crash would.

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

// Reads the child's output into `output` until it holds the line "ready",
// the child ends or 30 s pass; whether the line came.
inline bool waitForReady(QProcess& child, QByteArray& output)
{
    QElapsedTimer wait;
    wait.start();
    while (!output.contains("ready\n") && child.state() == QProcess::Running && wait.elapsed() < 30000) {
        child.waitForReadyRead(100);
        output += child.readAllStandardOutput();
    }
    return output.contains("ready\n");
}

// Reads the child's output into `output` until `killAfter` ms of `running`
// have passed, then kills it with SIGKILL. Fails when the child ended by
// itself before.
inline void readThenKill(QProcess& child, const QElapsedTimer& running, qint64 killAfter, QByteArray& output)
{
    while (running.elapsed() < killAfter && child.state() == QProcess::Running) {
        child.waitForReadyRead(int(killAfter - running.elapsed()) + 1);
        output += child.readAllStandardOutput();
    }
    ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().constData();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    output += child.readAllStandardOutput();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
}
