#include "host/app/HostColourScheme.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <sys/stat.h>

namespace {

TEST(HostColourScheme, ReadsColoursAsTheIniFileWritesThem)
{
    struct Case
    {
        const char* text;
        const char* colour; // QColor::name(), or nullptr when refused
    };
    // The two notations have opposite byte orders. After # red comes first; in a plain or $ number
    // red is the lowest byte. So #FF0000 and 255 are both red, while $FF0000 is blue, and $0080FF
    // has red FF, green 80 and blue 00, which gives #ff8000. 16777216 is 0x1000000, one more than
    // three bytes can hold, and is refused.
    const Case cases[] = {
        { "#FF0000", "#ff0000" },
        { " #00ff00 ", "#00ff00" },
        { "navy", "#000080" },
        { "255", "#ff0000" }, // a colour reference: red is the low byte
        { "$FF0000", "#0000ff" }, // $BBGGRR
        { "$0080FF", "#ff8000" },
        { "$80000005", nullptr }, // a system colour, not a fixed one
        { "16777216", nullptr },
        { "not a colour", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto colour = HostColourScheme::parseColour(c.text);
        if (c.colour) {
            ASSERT_TRUE(colour);
            EXPECT_EQ(colour->name().toStdString(), c.colour);
        } else {
            EXPECT_FALSE(colour);
        }
    }
}

TEST(HostColourScheme, ReadsTheColorsSectionAndKeepsDefaultsForTheRest)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("qlhost.ini");
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("; host settings\r\n[SysInfo]\r\nAccountDateStep=1\r\n"
              "[colors]\r\noddrowcolor = #102030\r\nSelectedRowColor=$00FF00\r\n"
              "MarkedFontColor=not a colour\r\n");
    ini.close();

    const HostColourScheme defaults;
    const HostColourScheme read = HostColourScheme::read({ file });
    EXPECT_EQ(read.oddRow.name(), "#102030");
    EXPECT_EQ(read.selectedRow.name(), "#00ff00");
    EXPECT_EQ(read.evenRow, defaults.evenRow);
    EXPECT_EQ(read.markedFont, defaults.markedFont);

    const HostColourScheme missing = HostColourScheme::read({ dir.filePath("none.ini") });
    EXPECT_EQ(missing.oddRow, defaults.oddRow);
    EXPECT_EQ(missing.markedFont, defaults.markedFont);
}

// The system's file, the user's, the one beside the executable: each colour
// a later file gives overrides the one before; a missing file, a bad value or
// a file that cannot be read leaves what came before.
TEST(HostColourScheme, ALaterFileOverridesTheColoursItGives)
{
    QTemporaryDir dir;
    const auto put = [&](const char* name, const char* text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    const QString system = put("system.ini", "[Colors]\r\nOddRowColor=#111111\r\nEvenRowColor=#222222\r\n");
    const QString user = put("user.ini", "[Colors]\r\nOddRowColor=#333333\r\nEvenRowColor=no colour\r\n");
    const QString unreadable = dir.filePath("fifo.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(unreadable).constData(), 0600), 0);

    const HostColourScheme read
        = HostColourScheme::read({ system, dir.filePath("missing.ini"), user, unreadable });
    EXPECT_EQ(read.oddRow.name(), "#333333");
    EXPECT_EQ(read.evenRow.name(), "#222222");
    EXPECT_EQ(read.selectedRow, HostColourScheme().selectedRow);
}

// The host's ini file that is no regular file, or is huge, is not read: the
// host starts at once with its default colours instead of blocking on a FIFO
// or filling its memory from /dev/zero.
TEST(HostColourScheme, AnIniFileThatIsNoRegularFileOrHugeGivesTheDefaults)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("zero.ini"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString huge = dir.filePath(QStringLiteral("huge.ini"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Colors]\r\nOddRowColor=#FF0000\r\n");
        ASSERT_TRUE(file.resize(64 * 1024 * 1024)); // sparse: no disk is used
    }
    const HostColourScheme defaults;
    for (const QString& path : { fifo, zero, huge }) {
        const HostColourScheme read = HostColourScheme::read({ path });
        EXPECT_EQ(read.oddRow, defaults.oddRow) << qPrintable(path);
        EXPECT_EQ(read.markedFont, defaults.markedFont) << qPrintable(path);
    }
}

TEST(HostColourScheme, WritesColourReferencesAtTheirOffsetsAndNothingElse)
{
    HostColourScheme scheme;
    scheme.oddRow = QColor(0x11, 0x22, 0x33);
    scheme.evenRow = QColor(0x44, 0x55, 0x66);
    scheme.selectedRow = QColor(0x77, 0x88, 0x99);
    scheme.markedFont = QColor(0xAA, 0xBB, 0xCC);

    std::array<unsigned char, HostColourScheme::kBlockSize> block;
    // 0xEE occurs in none of the colours above, so each byte that still holds it at the end was
    // not written.
    block.fill(0xEE);
    scheme.writeTo(block.data());

    const auto bytesAt = [&](std::size_t offset) {
        return QByteArray(reinterpret_cast<const char*>(block.data() + offset), 4).toHex().toStdString();
    };
    EXPECT_EQ(bytesAt(256), "11223300"); // red, green, blue, 0
    EXPECT_EQ(bytesAt(260), "44556600");
    EXPECT_EQ(bytesAt(268), "77889900");
    EXPECT_EQ(bytesAt(308), "aabbcc00");
    std::uint32_t selected = 0;
    std::memcpy(&selected, block.data() + 268, 4);
    // The same four bytes read as one little-endian number: red 0x77 is lowest and blue 0x99
    // highest below the zero byte.
    EXPECT_EQ(selected, 0x00998877u);
    int untouched = 0;
    for (unsigned char b : block)
        untouched += b == 0xEE;
    // Four colours of four bytes change 16 bytes, the zero after each blue included.
    EXPECT_EQ(untouched, int(block.size()) - 4 * 4);
}

} // namespace
