// A secret taken from the environment is gone from it, also from the block
// that other processes read in /proc/PID/environ.
#include <QProcess>
#include <gtest/gtest.h>

TEST(SecretVariable, TakenSecretIsGoneFromTheEnvironmentTheProcessWasStartedWith)
{
    const QByteArray secret = "口令-s3cret-7f2a";
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QL_PROBE_SECRET"), QString::fromUtf8(secret));
    environment.insert(QStringLiteral("QL_PROBE_OTHER"), QStringLiteral("kept"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(SECRET_VARIABLE_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(10000));
    ASSERT_EQ(probe.exitCode(), 0);
    const QByteArray out = probe.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith("taken=" + secret + "\ngetenv=(none)\n")) << out.left(200).constData();
    const QByteArray block = out.mid(out.indexOf("environ=") + 8);
    EXPECT_FALSE(block.contains(secret));
    EXPECT_FALSE(block.contains("s3cret"));
    // The rest of the environment is as it was.
    EXPECT_TRUE(block.contains(QByteArray("QL_PROBE_OTHER=kept\0", 20)));
}
