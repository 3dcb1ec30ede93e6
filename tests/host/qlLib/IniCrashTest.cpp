// An ini file killed in the middle of its save: a second process saves the
// file over and over with numbered contents and is killed with SIGKILL at a
// random moment, over and over. After each kill the file must read as the
// contents of the last acknowledged save or of the one under way, byte for
// byte, never a mix or an empty file.

#include "IniNumbered.h"

#include "module/host/Qliniutils.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int kLoops = 100;
// The longest the saver runs after it is ready, in milliseconds.
constexpr int kMaxRunMs = 30;

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The bytes a save of the given number leaves, made once in a folder of its own.
class Expected
{
public:
    QByteArray operator()(int number)
    {
        auto it = m_files.find(number);
        if (it == m_files.end()) {
            const QString path = m_dir.filePath(QStringLiteral("host.ini"));
            writeAll(path, kHostIni);
            TqlIniFile ini(path);
            writeNumbered(ini, number);
            ini.UpdateFile();
            it = m_files.emplace(number, readAll(path)).first;
        }
        return it->second;
    }

private:
    QTemporaryDir m_dir;
    std::map<int, QByteArray> m_files;
};

// The temporary files that saves of the file left beside it.
QStringList strayFiles(const QString& folder)
{
    return QDir(folder).entryList({ QStringLiteral(".host.ini.*") }, QDir::Files | QDir::Hidden);
}

} // namespace

TEST(IniFileCrash, KilledSaveLeavesTheLastOrTheNextContentsWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("host.ini"));
    writeAll(path, kHostIni);
    {
        TqlIniFile ini(path);
        writeNumbered(ini, 0);
    }
    Expected expected;
    ASSERT_EQ(readAll(path), expected(0));

    std::random_device device;
    const unsigned seed = device();
    std::mt19937 random(seed);
    int acked = 0;
    int last = 0; // what the file holds
    int foundNext = 0; // kills after a save and before its acknowledgement
    int torn = 0;
    qsizetype mostStrays = 0;
    for (int loop = 0; loop < kLoops; ++loop) {
        QProcess saver;
        saver.start(QStringLiteral(INI_SAVER), { path, QString::number(last + 1) });
        ASSERT_TRUE(saver.waitForStarted(10000)) << qPrintable(saver.errorString());
        QByteArray output;
        ASSERT_TRUE(waitForReady(saver, output))
            << "loop " << loop << ": " << saver.readAllStandardError().constData();
        const int killAfter = std::uniform_int_distribution<int>(0, kMaxRunMs)(random);
        QElapsedTimer running;
        running.start();
        ASSERT_NO_FATAL_FAILURE(readThenKill(saver, running, killAfter, output)) << "loop " << loop;

        QList<QByteArray> lines = output.split('\n');
        lines.removeLast(); // cut short by the kill, or empty
        for (const QByteArray& line : std::as_const(lines)) {
            if (!line.startsWith("ack "))
                continue;
            const int number = line.mid(4).toInt();
            ASSERT_EQ(number, last + 1) << "loop " << loop;
            last = number;
            ++acked;
        }
        const QByteArray bytes = readAll(path);
        const int number = numberOf(path);
        if ((number == last || number == last + 1) && bytes == expected(number)) {
            if (number == last + 1)
                ++foundNext;
            last = number;
        } else {
            ++torn;
            ADD_FAILURE() << "loop " << loop << ": the last acknowledged save was " << last << ", the file ("
                          << bytes.size() << " bytes) reads as " << number;
            break;
        }
        mostStrays = std::max(mostStrays, strayFiles(dir.path()).size());
    }
    // The temporary files of the killed saves, once they are old, go with the
    // next save.
    const QStringList strays = strayFiles(dir.path());
    const timespec old[2] = { { ::time(nullptr) - 3600, 0 }, { ::time(nullptr) - 3600, 0 } };
    for (const QString& stray : strays)
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(stray)).constData(), old, 0), 0);
    {
        TqlIniFile ini(path);
        writeNumbered(ini, last + 1);
    }
    EXPECT_EQ(readAll(path), expected(last + 1));
    EXPECT_EQ(strayFiles(dir.path()).join(u' ').toStdString(), "");
    std::printf(
        "ini crash loops: %d, acked saves: %d, kills before the acknowledgement of a finished save: %d, "
        "torn or empty files: %d, temporary files left by the kills: %lld (most at once %lld), "
        "left after the next save once old: %lld, seed %u\n",
        kLoops, acked, foundNext, torn, static_cast<long long>(strays.size()),
        static_cast<long long>(mostStrays), static_cast<long long>(strayFiles(dir.path()).size()), seed);
}
