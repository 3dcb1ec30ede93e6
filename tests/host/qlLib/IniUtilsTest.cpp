/*
 * Checks how TqlIniFile reads, changes and saves an ini file, and in which order the host looks
 * for its own. Each IniFile test starts with hostIni written to host.ini in a new temporary
 * folder, and some then replace it. Changes stay in the object until UpdateFile is called or the
 * object is freed, so the writing sits in inner blocks and the file is looked at after the closing
 * brace. Saved files are compared as raw bytes, so encoding, line ends and untouched lines all
 * count.
 */
#include "module/host/Qliniutils.h"

#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// A host ini file as a Windows program leaves it: GBK, CRLF, a comment with a
// byte that is no GBK (kept as it is), a second section of the same name
// (never read), quotes, blanks and a blank line before the next section.
const QByteArray hostIni = Gbk::fromUnicode(QStringLiteral("; 主机设置 ")) + "\x81\x7F"
    + Gbk::fromUnicode(QStringLiteral("\r\n"
                                      "[SysInfo]\r\n"
                                      "  AccountDateStep = 1\r\n"
                                      "Caption=\"  带空格的标题  \"\r\n"
                                      "Quoted='单引号'\r\n"
                                      "Hex=$1F\r\n"
                                      "NoNumber=12a\r\n"
                                      "[sysinfo]\r\n"
                                      "AccountDateStep=5\r\n"
                                      "Extra=only here\r\n"
                                      "[LastSelect]\r\n"
                                      "iCount=1\r\n"
                                      "FieldName1=vc_km\r\n"
                                      "\r\n"
                                      "[其他]\r\n"
                                      "键=值\r\n"));

class IniFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("host.ini"));
        write(hostIni);
    }

    // Opening with WriteOnly truncates, so this replaces the whole file. The bytes are on disk on
    // return, as the QFile closes when it goes out of scope.
    void write(const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A file that cannot be opened reads as empty, the same as one without contents.
    QByteArray contents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(IniFile, ReadsByWindowsRules)
{
    const TqlIniFile ini(path);
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    // "<default>" stands nowhere in the file, so getting it back shows that the key was not found.
    const Case cases[] = {
        { "SYSINFO", "accountdatestep", "1" }, // any case; the first section counts
        { "SysInfo", "Caption", "  带空格的标题  " }, // quotes dropped, what they enclose kept
        { "SysInfo", "Quoted", "单引号" },
        { "SysInfo", "Extra", "<default>" }, // only in the second section of the name
        { " 其他 ", "键", "值" },
        { "SysInfo", "; 主机设置", "<default>" }, // a comment is no key
        { "Missing", "iCount", "<default>" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadString(
                         QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>"))
                      .toStdString(),
            c.expected)
            << c.section << "/" << c.key;
    }
    // "$" marks a hexadecimal number: $1F is 16 + 15 = 31.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysInfo"), QStringLiteral("Hex"), 0), 31);
    // "12a" is not read as 12: a value that is not a number as a whole gives the caller's default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysInfo"), QStringLiteral("NoNumber"), -7), -7);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("LastSelect"), QStringLiteral("iCount"), 0), 1);

    int step = 0;
    // The two sections differ only in case. The first one holds 1 and the second 5, so 1 shows
    // which of them was used.
    EXPECT_TRUE(ReadIniValue(path, QStringLiteral("sysinfo"), QStringLiteral("AccountDateStep"), step));
    EXPECT_EQ(step, 1);
    // Preset to a value that the file does not hold for this key, so that a write by either
    // failing call below would be seen.
    step = 3;
    EXPECT_FALSE(ReadIniValue(path, QStringLiteral("SysInfo"), QStringLiteral("NoNumber"), step));
    EXPECT_FALSE(ReadIniValue(dir.filePath(QStringLiteral("none.ini")), QStringLiteral("SysInfo"),
        QStringLiteral("AccountDateStep"), step));
    EXPECT_EQ(step, 3) << "left as the caller preset it";
}

TEST_F(IniFile, WritesWhenFreedAndLeavesOtherLinesByteForByte)
{
    {
        TqlIniFile ini(path);
        // The key is found in any case, and its line keeps the spelling it had: the file gets
        // "iCount=2", not "ICOUNT=2".
        ini.WriteInteger(QStringLiteral("lastselect"), QStringLiteral("ICOUNT"), 2);
        // A new key goes right after the last key of its section, ahead of the blank line that
        // parts it from the next one.
        ini.WriteString(QStringLiteral("LastSelect"), QStringLiteral("FieldName2"), QStringLiteral("vc_mc"));
        ini.WriteString(QStringLiteral("新节"), QStringLiteral("k"), QStringLiteral("科目"));
        ini.DeleteKey(QStringLiteral("SysInfo"), QStringLiteral("NoNumber"));
        EXPECT_EQ(contents(), hostIni) << "nothing is written before the object is freed";
    }
    // Built by editing the original bytes, so everything not named here must come through
    // unchanged, the undecodable comment and the second [sysinfo] included.
    QByteArray expected = hostIni;
    expected.replace("NoNumber=12a\r\n", "");
    expected.replace(
        "iCount=1\r\nFieldName1=vc_km\r\n", "iCount=2\r\nFieldName1=vc_km\r\nFieldName2=vc_mc\r\n");
    // A new section goes to the end of the file after a blank line, in GBK like the rest.
    expected += "\r\n" + Gbk::fromUnicode(QStringLiteral("[新节]\r\nk=科目\r\n"));
    EXPECT_EQ(contents().toStdString(), expected.toStdString());
}

TEST_F(IniFile, AByteOrderMarkReadsTheFirstSectionAsUtf8AndIsKept)
{
    // Saved by an editor as UTF-8: the mark once hid "[SysInfo]".
    const QByteArray utf8 = "\xEF\xBB\xBF[SysInfo]\r\nAccountDateStep=2\r\nCaption=科目\r\n";
    write(utf8);
    {
        TqlIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("SysInfo"), QStringLiteral("AccountDateStep"), 0), 2);
        EXPECT_EQ(ini.ReadString(QStringLiteral("SysInfo"), QStringLiteral("Caption"), QString()), "科目");
        // The mark decides the encoding for writing too: the new value must be saved as UTF-8, not
        // as GBK.
        ini.WriteString(QStringLiteral("SysInfo"), QStringLiteral("Name"), QStringLiteral("筛选"));
    }
    EXPECT_EQ(contents().toStdString(), (utf8 + "Name=筛选\r\n").toStdString());
}

TEST_F(IniFile, ACarriageReturnAloneEndsALineAndIsKept)
{
    // The value once read as "v2\r=FieldName3=vc_mc", which saving it again refused.
    const QByteArray lone = "[LastSelect]\r\nFieldValue2=v2\r=FieldName3=vc_mc\r\nFieldName4=x\r\n";
    // The lone "\r" splits the second line in two: "FieldValue2=v2" and "=FieldName3=vc_mc", whose
    // key is empty.
    write(lone);
    {
        TqlIniFile ini(path);
        EXPECT_EQ(
            ini.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldValue2"), QString()), "v2");
        EXPECT_EQ(ini.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldName4"), QString()), "x");
        // Reads the value and saves it again with "!" added. A "\r" still in it would make
        // WriteString throw, as it does for any line break.
        ini.WriteString(QStringLiteral("LastSelect"), QStringLiteral("FieldValue2"),
            ini.ReadString(QStringLiteral("LastSelect"), QStringLiteral("FieldValue2"), QString()) + u'!');
    }
    EXPECT_EQ(
        contents().toStdString(), "[LastSelect]\r\nFieldValue2=v2!\r=FieldName3=vc_mc\r\nFieldName4=x\r\n");
}

TEST_F(IniFile, ValuesReadBackAsWritten)
{
    const QString values[] = {
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("'single'"),
        QStringLiteral("a=b;c [d]"),
        QStringLiteral("\"half"),
        QStringLiteral("科目筛选维护"),
        QString(),
    };
    {
        TqlIniFile ini(path);
        for (int i = 0; i < int(std::size(values)); ++i)
            ini.WriteString(QStringLiteral("Values"), QStringLiteral("v%1").arg(i), values[i]);
    }
    // A new object, so the values come from the file and not from the memory of the one that wrote
    // them.
    const TqlIniFile ini(path);
    for (int i = 0; i < int(std::size(values)); ++i)
        EXPECT_EQ(
            ini.ReadString(QStringLiteral("Values"), QStringLiteral("v%1").arg(i), QStringLiteral("<none>")),
            values[i])
            << values[i].toStdString();
}

TEST_F(IniFile, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    struct Case
    {
        const char* name;
        QString section, key, value;
    };
    // Written as they are, these would read back as something else: the key "a=b" with the value
    // "v" would give the line "a=b=v", which is key "a" with the value "b=v".
    const Case cases[] = {
        { "section with ]", QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v") },
        { "empty section", QString(), QStringLiteral("k"), QStringLiteral("v") },
        { "key with =", QStringLiteral("S"), QStringLiteral("a=b"), QStringLiteral("v") },
        { "empty key", QStringLiteral("S"), QStringLiteral("  "), QStringLiteral("v") },
        { "key read as a section", QStringLiteral("S"), QStringLiteral("[x"), QStringLiteral("v") },
        { "key read as a comment", QStringLiteral("S"), QStringLiteral(";x"), QStringLiteral("v") },
        { "value with a line break", QStringLiteral("S"), QStringLiteral("k"),
            QStringLiteral("v\r\n[Injected]") },
    };
    {
        // One object takes all the refused calls and is then freed, so the comparison below also
        // shows that none of them left a change behind to be saved.
        TqlIniFile ini(path);
        for (const Case& c : cases)
            EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), QlError) << c.name;
    }
    EXPECT_EQ(contents(), hostIni);
}

TEST_F(IniFile, CreatesTheFileNamedByIniFilename)
{
    // The constructor without a path uses this global. It outlives the test and is therefore
    // cleared at the end.
    IniFilename = dir.filePath(QStringLiteral("user.ini"));
    {
        TqlIniFile ini;
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("LastSelect"), QStringLiteral("iCount"), 0), 0);
        // The value equals the default just read, yet it must be stored and the file created. As
        // the first section it gets no blank line before it.
        ini.WriteInteger(QStringLiteral("LastSelect"), QStringLiteral("iCount"), 0);
    }
    QFile file(IniFilename);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), "[LastSelect]\r\niCount=0\r\n");
    IniFilename.clear();
}

// A disk that fills up while the file is written: the write fails with the
// system's error, the old file stays whole, no temporary file is left, and
// the changes are still there to be written once there is room.
TEST_F(IniFile, FullDiskLeavesTheOldFileWhole)
{
    TqlIniFile ini(path);
    // 65536 characters of one byte each, far above the limit of 4096 bytes set below.
    ini.WriteString(QStringLiteral("Big"), QStringLiteral("k"), QString(64 * 1024, u'x'));

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. When it is ignored, the
    // write fails with EFBIG instead, which can be checked.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. A lowered hard limit could not be raised again without
    // special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Stays 0 if UpdateFile does not throw, and the check for EFBIG then fails.
    int code = 0;
    try {
        ini.UpdateFile();
    } catch (const EOSError& e) {
        code = e.code();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Put back only after the limit is, so that no write can meet the low limit with the default
    // handling.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(code, EFBIG);
    EXPECT_EQ(contents(), hostIni);
    // Hidden files are listed too, because the temporary files of a save have names that begin
    // with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(), "host.ini");

    // The same object saves again with nothing written anew, so the value must have outlived the
    // failed attempt.
    ini.UpdateFile();
    EXPECT_EQ(
        TqlIniFile(path).ReadString(QStringLiteral("big"), QStringLiteral("K"), QString()).size(), 64 * 1024);
}

// The system's file first, the user's (in the configuration folder that the
// test main points elsewhere) next, the one beside the executable last.
TEST(HostIniFileNames, SystemThenUserThenBesideTheExecutable)
{
    const QStringList expected {
        QStringLiteral("/etc/qlhost/qlhost.ini"),
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/qlhost/qlhost.ini"),
        QCoreApplication::applicationDirPath() + QStringLiteral("/test_qlLib.ini"),
    };
    // Joined into one string, so that number and order are compared at once and a failure prints
    // both lists.
    EXPECT_EQ(HostIniFileNames().join(u'|').toStdString(), expected.join(u'|').toStdString());
}
