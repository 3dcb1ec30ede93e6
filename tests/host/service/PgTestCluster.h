#pragma once

#include <QString>
#include <QTemporaryDir>

// A PostgreSQL cluster of a test's own, which the test may stop, kill and
// start again without touching the server the other tests share: made with
// the server's programs in /usr/lib/postgresql/15/bin, listening on a free
// port of 127.0.0.1 only, trusting local connections of the role postgres.
// Run as root, the programs run as the user postgres, as the server refuses
// to run as root.
class PgTestCluster
{
public:
    // Whether the server's programs are installed; `why` says what is missing.
    static bool available(QString& why);

    // A new cluster (initdb), not started. `error` says what failed when
    // ok() is false.
    PgTestCluster();
    // A streaming standby of `primary` (pg_basebackup -R), not started.
    explicit PgTestCluster(const PgTestCluster& primary);
    ~PgTestCluster();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The setting of its database postgres, as the role postgres.
    QString setting() const;
    // The same through the server's socket in the cluster's folder, which
    // stays trusted whatever configure() gives the network.
    QString socketSetting() const;

    // Before start: adds `settings` to postgresql.conf and makes `hba` the
    // whole of pg_hba.conf after a line that trusts the socket.
    bool configure(const QStringList& settings, const QString& hba);
    // Before start: copies `from` into the cluster's data folder as `name`,
    // the server's own and readable by it alone, as a key must be.
    bool installPrivateFile(const QString& from, const QString& name);

    bool start();
    // pg_ctl stop with the mode given: "fast", or "immediate" as a crash would.
    bool stop(const char* mode);
    // Ends a standby's recovery: it takes writes from then on.
    bool promote();

private:
    bool run(const QString& program, const QStringList& arguments);
    void prepareFolder();

    QTemporaryDir m_dir;
    QString m_data;
    int m_port = 0;
    bool m_running = false;
    QString m_error;
};

// Skips the test when the server's programs are missing; fails it instead
// when CI=true, where they must be there.
#define QL_REQUIRE_CLUSTER_PROGRAMS()                                                                        \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (!PgTestCluster::available(why_)) {                                                               \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                                         \
                FAIL() << qPrintable(why_);                                                                  \
            GTEST_SKIP() << qPrintable(why_);                                                                \
        }                                                                                                    \
    } while (false)
