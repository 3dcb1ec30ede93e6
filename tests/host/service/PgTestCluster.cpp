/*
 * Runs a private PostgreSQL server by calling its own command-line programs as child processes. A
 * constructor prepares the folder and port, then fills the data folder; configuration and private
 * files go in after that, and start() comes last. Those programs all go through run(), which waits
 * for the exit and keeps the output of a failure in m_error. Nothing clears m_error, so ok() stays
 * false after a failure even if a later call succeeds. m_running tells the destructor whether
 * there is a server to stop.
 */
#include "PgTestCluster.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

// A port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays 0, which asks the kernel to pick a free port; getsockname then reads back its
    // choice. If either call fails, the result is 0.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

bool asRoot()
{
    return ::geteuid() == 0;
}

// The cluster's folder. Run as root, it lies in /tmp whatever TMPDIR says:
// the user postgres must reach it, and a root's own folder it cannot.
QString folderTemplate()
{
    return (asRoot() ? QStringLiteral("/tmp") : QDir::tempPath()) + QStringLiteral("/qlpgtest-XXXXXX");
}

} // namespace

bool PgTestCluster::available(QString& why)
{
    if (!QFile::exists(kBin + QStringLiteral("initdb"))) {
        why = QStringLiteral("no %1initdb (Debian's postgresql-15)").arg(kBin);
        return false;
    }
    if (asRoot() && !::getpwnam("postgres")) {
        why = QStringLiteral("running as root without a user postgres to run the server as");
        return false;
    }
    return true;
}

// Both constructors need this before their program runs. It only names the data folder, which
// initdb or pg_basebackup creates. QTemporaryDir makes its folder accessible to its owner alone,
// so under root it must change hands before postgres can write there.
void PgTestCluster::prepareFolder()
{
    m_data = m_dir.filePath(QStringLiteral("data"));
    m_port = freePort();
    if (asRoot()) {
        const passwd* postgres = ::getpwnam("postgres");
        if (!postgres || ::chown(m_dir.path().toUtf8().constData(), postgres->pw_uid, postgres->pw_gid) != 0)
            m_error = QStringLiteral("cannot give %1 to the user postgres").arg(m_dir.path());
    }
}

PgTestCluster::PgTestCluster() : m_dir(folderTemplate())
{
    prepareFolder();
    if (ok())
        run(kBin + QStringLiteral("initdb"),
            { QStringLiteral("-D"), m_data, QStringLiteral("-U"), QStringLiteral("postgres"),
                QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C"), QStringLiteral("--no-sync") });
}

// The primary must be running and must admit postgres for replication over 127.0.0.1. After
// configure() that takes a replication line in `hba`, since "all" as a database does not cover
// replication. The copied settings cause no port clash, because start() passes this cluster's own
// port on the command line.
PgTestCluster::PgTestCluster(const PgTestCluster& primary) : m_dir(folderTemplate())
{
    prepareFolder();
    if (ok())
        run(kBin + QStringLiteral("pg_basebackup"),
            { QStringLiteral("-D"), m_data, QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(primary.m_port), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("-R"), QStringLiteral("-X"),
                QStringLiteral("stream"), QStringLiteral("--checkpoint=fast"), QStringLiteral("--no-sync") });
}

// This body runs before m_dir is destroyed, so the server is down before its folder is deleted.
PgTestCluster::~PgTestCluster()
{
    if (m_running)
        stop("immediate");
}

QString PgTestCluster::setting() const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=postgres").arg(m_port);
}

QString PgTestCluster::socketSetting() const
{
    // libpq takes a host beginning with a slash as a socket folder, here the one start() passes
    // with -k.
    return QStringLiteral("host=%1 port=%2 dbname=postgres user=postgres").arg(m_dir.path()).arg(m_port);
}

bool PgTestCluster::configure(const QStringList& settings, const QString& hba)
{
    QFile conf(m_data + QStringLiteral("/postgresql.conf"));
    QFile access(m_data + QStringLiteral("/pg_hba.conf"));
    if (!conf.open(QIODevice::Append) || !access.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("cannot write the configuration in %1").arg(m_data);
        return false;
    }
    // The last entry for a name wins in postgresql.conf, so appended settings override initdb's.
    // Options start() gives on the command line, such as fsync, override both.
    conf.write(('\n' + settings.join(u'\n') + '\n').toUtf8());
    // The first matching line of pg_hba.conf decides, so the socket's line must stay ahead of
    // `hba`.
    access.write(("local all all trust\n" + hba + '\n').toUtf8());
    return true;
}

bool PgTestCluster::installPrivateFile(const QString& from, const QString& name)
{
    const QString to = m_data + u'/' + name;
    // QFile::copy does not overwrite an existing file.
    QFile::remove(to);
    bool ok = QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    if (ok && asRoot()) {
        const passwd* postgres = ::getpwnam("postgres");
        ok = postgres && ::chown(QFile::encodeName(to).constData(), postgres->pw_uid, postgres->pw_gid) == 0;
    }
    if (!ok)
        m_error = QStringLiteral("cannot install %1 as %2").arg(from, to);
    return ok;
}

bool PgTestCluster::start()
{
    // Loopback only, the socket in the test's own folder. fsync is off: the
    // tests kill the server's processes, not the machine, and what a process
    // wrote is in the system's cache whatever happens to it.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                .arg(m_port)
                                .arg(m_dir.path());
    // The server's own messages go to the log file, so after a failed start m_error holds just
    // what pg_ctl printed.
    m_running = run(kBin + QStringLiteral("pg_ctl"),
        { QStringLiteral("-D"), m_data, QStringLiteral("-l"), m_dir.filePath(QStringLiteral("log")),
            QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start") });
    return m_running;
}

bool PgTestCluster::stop(const char* mode)
{
    const bool stopped = run(kBin + QStringLiteral("pg_ctl"),
        { QStringLiteral("-D"), m_data, QStringLiteral("-m"), QString::fromLatin1(mode), QStringLiteral("-w"),
            QStringLiteral("stop") });
    // After a failed stop m_running stays true, and the destructor tries again.
    if (stopped)
        m_running = false;
    return stopped;
}

bool PgTestCluster::promote()
{
    return run(kBin + QStringLiteral("pg_ctl"),
        { QStringLiteral("-D"), m_data, QStringLiteral("-w"), QStringLiteral("promote") });
}

bool PgTestCluster::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The shared server's environment must not lead these programs there.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : { "PGHOST", "PGPORT", "PGUSER", "PGDATABASE", "PGPASSWORD", "PGSERVICE" })
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_dir.path());
    // The "--" ends runuser's options, so that -D and the rest reach the program.
    if (asRoot())
        process.start(QStringLiteral("runuser"),
            QStringList { QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program }
                + arguments);
    else
        process.start(program, arguments);
    // A program that cannot be started also ends here, with no output after "failed:".
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 failed: %2").arg(program, QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}
