// Signing in to PostgreSQL servers of the test's own: what the host sends
// and accepts depends on what the server asks for, and on how the host's
// settings protect the connection: a server that asks for the password in
// the clear, and one with the office's certificates made by
// scripts/setup-server.sh --tls.
#include "PgTestCluster.h"
#include "ServiceTestSupport.h"

#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSignIn.h"

#include <QFile>
#include <QMutex>
#include <QProcess>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Outcome = SignInResult::Outcome;

// The office's certificates as the set-up script makes them, for the names
// a test server answers to: `folder`/ca.crt, server.crt, server.key.
bool makeCertificates(const QString& folder, QString& output)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("bash"),
        { QStringLiteral(SETUP_SERVER_SCRIPT), QStringLiteral("--tls"), folder, QStringLiteral("localhost"),
            QStringLiteral("127.0.0.1") });
    const bool ran = script.waitForFinished(30000) && script.exitStatus() == QProcess::NormalExit
        && script.exitCode() == 0;
    output = QString::fromUtf8(script.readAll());
    return ran;
}

// A server on the loopback that speaks just enough of PostgreSQL's protocol
// to ask whoever connects for the password in the clear, as a server put in
// the office's place would, and keeps what it gets. It has no encryption to
// offer.
class PasswordCatcher
{
public:
    PasswordCatcher()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_socket, 4) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PasswordCatcher()
    {
        m_done = true;
        m_thread.join();
        ::close(m_socket);
    }
    PasswordCatcher(const PasswordCatcher&) = delete;
    PasswordCatcher& operator=(const PasswordCatcher&) = delete;

    int port() const { return m_port; }
    QByteArray caught() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_caught;
    }

private:
    void serve()
    {
        while (!m_done) {
            pollfd waiting { m_socket, POLLIN, 0 };
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            timeval timeout { 5, 0 };
            ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            talk(client);
            ::close(client);
        }
    }

    static bool readAll(int client, void* buffer, size_t length)
    {
        auto* at = static_cast<char*>(buffer);
        while (length > 0) {
            const ssize_t got = ::recv(client, at, length, 0);
            if (got <= 0)
                return false;
            at += got;
            length -= size_t(got);
        }
        return true;
    }

    static quint32 number(const unsigned char* bytes)
    {
        return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    }

    void talk(int client)
    {
        // Requests for TLS or GSS encryption are declined ('N'); then comes
        // the start-up message.
        for (;;) {
            unsigned char head[8];
            if (!readAll(client, head, sizeof head))
                return;
            const quint32 length = number(head);
            const quint32 code = number(head + 4);
            if (length == 8 && (code == 80877103 || code == 80877104)) {
                if (::send(client, "N", 1, MSG_NOSIGNAL) != 1)
                    return;
                continue;
            }
            if (length < 8 || length > 10000)
                return;
            std::vector<char> rest(length - 8);
            if (!readAll(client, rest.data(), rest.size()))
                return;
            break;
        }
        // AuthenticationCleartextPassword.
        const unsigned char ask[] = { 'R', 0, 0, 0, 8, 0, 0, 0, 3 };
        if (::send(client, ask, sizeof ask, MSG_NOSIGNAL) != ssize_t(sizeof ask))
            return;
        unsigned char answer[5];
        if (!readAll(client, answer, sizeof answer) || answer[0] != 'p')
            return;
        const quint32 length = number(answer + 1);
        if (length < 4 || length > 10000)
            return;
        QByteArray password(qsizetype(length - 4), '\0');
        if (!readAll(client, password.data(), size_t(password.size())))
            return;
        const QMutexLocker lock(&m_mutex);
        m_caught = password.left(password.indexOf('\0'));
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
    mutable QMutex m_mutex;
    QByteArray m_caught;
};

} // namespace

// The cluster trusts the role postgres: it asks for no password, so a typed
// one checks nothing and signs nobody in.
TEST(PgSignIn, APasswordTheServerDoesNotAskForSignsNobodyIn)
{
    QL_REQUIRE_CLUSTER_PROGRAMS();
    PgTestCluster cluster;
    ASSERT_TRUE(cluster.ok() && cluster.start()) << qPrintable(cluster.error());
    const SignInResult typed = signInPostgres({ cluster.setting(), QStringLiteral("postgres"), "lihua" });
    EXPECT_EQ(typed.outcome, Outcome::NoPassword) << qPrintable(typed.message);
    EXPECT_EQ(typed.message, QStringLiteral("此用户未设置密码，请留空"));
    EXPECT_FALSE(typed.service);
    // Left empty, the same role gets past the log-in (to a database that has
    // not this program's tables).
    const SignInResult empty = signInPostgres({ cluster.setting(), QStringLiteral("postgres"), {} });
    EXPECT_EQ(empty.outcome, Outcome::Failed);
    EXPECT_TRUE(empty.message.contains("setup-server.sh")) << qPrintable(empty.message);
}

// A server in the office's place asks for the password in the clear: the
// host gives it only when its settings leave the connection unprotected.
TEST(PgSignIn, AServerAskingForThePasswordInTheClearGetsItOnlyWhenNothingProtectsIt)
{
    QTemporaryDir certificates;
    QString output;
    ASSERT_TRUE(makeCertificates(certificates.filePath("office"), output)) << qPrintable(output);
    struct Row
    {
        const char* name;
        PgTransport transport;
        bool given;
    };
    const Row rows[] = {
        { "no settings", {}, true },
        { "the office's certificate authority", { certificates.filePath("office/ca.crt"), false }, false },
        { "encryption required", { {}, true }, false },
    };
    const QByteArray password = "李华的密码-2027";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PasswordCatcher catcher;
        ASSERT_NE(catcher.port(), 0);
        const QString setting = QStringLiteral("host=127.0.0.1 port=%1 dbname=ledger").arg(catcher.port());
        const SignInResult result = signInPostgres(
            { setting, QStringLiteral("lihua"), QString::fromUtf8(password), row.transport });
        EXPECT_NE(result.outcome, Outcome::SignedIn);
        EXPECT_EQ(catcher.caught(), row.given ? password : QByteArray()) << catcher.caught().constData();
    }
}

// The office's server with the certificates the set-up script made and the
// lines it printed: the host connects encrypted, with its password bound to
// the channel, to that server only.
TEST(PgSignIn, TheOfficesCertificatesLetTheHostCheckTheServer)
{
    QL_REQUIRE_CLUSTER_PROGRAMS();
    QTemporaryDir certificates;
    QString output;
    ASSERT_TRUE(makeCertificates(certificates.filePath("office"), output)) << qPrintable(output);
    for (const char* line : { "ssl = on", "hostssl all all 0.0.0.0/0 scram-sha-256", "CaFile=" })
        EXPECT_TRUE(output.contains(QLatin1String(line))) << qPrintable(output);
    ASSERT_TRUE(makeCertificates(certificates.filePath("elsewhere"), output)) << qPrintable(output);
    EXPECT_EQ(QFile::permissions(certificates.filePath("office/server.key")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    PgTestCluster cluster;
    ASSERT_TRUE(cluster.ok()) << qPrintable(cluster.error());
    ASSERT_TRUE(cluster.installPrivateFile(certificates.filePath("office/server.crt"), "server.crt")
        && cluster.installPrivateFile(certificates.filePath("office/server.key"), "server.key")
        && cluster.configure({ "ssl = on", "ssl_cert_file = 'server.crt'", "ssl_key_file = 'server.key'",
                                 "password_encryption = 'scram-sha-256'" },
            // The role wang is asked for the password itself, as an impostor
            // with a certificate of its own would ask.
            "hostssl all wang 127.0.0.1/32 password\nhostssl all all 127.0.0.1/32 scram-sha-256")
        && cluster.start())
        << qPrintable(cluster.error());
    const QString password = QStringLiteral("李华的密码-2027");
    PgConnection admin(cluster.socketSetting(), {}, {});
    for (const char* role : { "lihua", "wang" })
        admin.exec(
            QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(QLatin1String(role), password).toUtf8());

    struct Row
    {
        const char* name;
        const char* host;
        const char* user;
        PgTransport transport;
        bool connects;
    };
    const PgTransport office { certificates.filePath("office/ca.crt"), false };
    const Row rows[] = {
        { "by name", "localhost", "lihua", office, true },
        { "by address", "127.0.0.1", "lihua", office, true },
        { "encryption required, the server unchecked", "localhost", "lihua", { {}, true }, true },
        { "another office's authority", "localhost", "lihua",
            { certificates.filePath("elsewhere/ca.crt"), false }, false },
        // Bound to the channel, the password is never sent as such.
        { "the password asked for itself", "localhost", "wang", office, false },
        { "the password asked for itself, encryption required", "localhost", "wang", { {}, true }, false },
        { "the password asked for itself, nothing required", "localhost", "wang", {}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString setting = QStringLiteral("host=%1 port=%2 dbname=postgres")
                                    .arg(QLatin1String(row.host))
                                    .arg(cluster.port());
        try {
            PgConnection connection(setting, QLatin1String(row.user), password, nullptr, row.transport);
            EXPECT_TRUE(row.connects);
            EXPECT_TRUE(connection.encrypted());
            static const PgStatement kChannel { "channel",
                "SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()" };
            EXPECT_EQ(connection.run(kChannel).utf8(0, 0), "t");
        } catch (const StorageError& error) {
            EXPECT_FALSE(row.connects) << qPrintable(error.message());
        }
    }
    // A setting cannot weaken what the host's settings ask for.
    const PgConnection weakened(
        QStringLiteral("host=localhost port=%1 dbname=postgres sslmode=disable").arg(cluster.port()),
        QStringLiteral("lihua"), password, nullptr, office);
    EXPECT_TRUE(weakened.encrypted());
}
