/*
 * Checks conversion between Unicode text and GBK bytes in both directions, and the byte counts,
 * cuts and positions that depend on it. One case takes the whole code page there and back, two
 * tables fix the marks and counts for input that cannot be converted, and the last case measures
 * the length and position functions against the output of fromUnicode. Bytes and characters are
 * compared as hex strings, so a failure prints readably.
 */
#include "platform/core/Gbk.h"

#include "platform/core/Errors.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

std::string hex(const QByteArray& bytes)
{
    return bytes.toHex(' ').toUpper().toStdString();
}

// Works by UTF-16 unit, four digits each, so a character beyond U+FFFF would show as two groups.
std::string codes(const QString& text)
{
    QStringList out;
    for (QChar c : text)
        out << QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out.join(u' ').toStdString();
}

} // namespace

TEST(Gbk, ConverterIsThereAndAMissingOneIsAClearError)
{
    EXPECT_NO_THROW(Gbk::checkAvailable());
    try {
        Gbk::detail::checkConverter("no-such-code-page");
        FAIL() << "a missing converter was accepted";
    } catch (const QlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("no-such-code-page"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("GBK")));
    }
}

// Every code of the code page reads as one character, never as a mark (as
// UTF-16 and as UTF-8), and that character writes back as the same bytes.
TEST(Gbk, EveryCodeRoundTrips)
{
    int failures = 0;
    auto check = [&](const QByteArray& bytes) {
        // Starts at -1, a count no conversion gives, so a function that fails to set it is
        // noticed.
        qsizetype invalid = -1;
        const QString text = Gbk::toUnicode(bytes, &invalid);
        qsizetype replaced = -1;
        const QByteArray back = Gbk::fromUnicode(text, &replaced);
        if (text.size() != 1 || invalid != 0 || back != bytes || replaced != 0
            || Gbk::byteLength(text) != bytes.size() || Gbk::toUtf8(bytes) != text.toUtf8()) {
            // Prints the first ten failures and merely counts the rest, as one fault could
            // otherwise flood the log with thousands.
            if (++failures <= 10)
                ADD_FAILURE() << hex(bytes) << " -> " << codes(text) << " -> " << hex(back);
        }
    };
    // The one-byte codes are 0x00 to 0x80 and 0xFF; the values between them are lead bytes of
    // pairs.
    for (int b = 0x00; b <= 0x80; ++b)
        check(QByteArray(1, char(b)));
    check(QByteArray(1, char(0xFF)));
    int twoByte = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const char code[] = { char(lead), char(trail) };
            check(QByteArray(code, 2));
            ++twoByte;
        }
    }
    // Leads 0x81 to 0xFE are 126 values; trails 0x40 to 0xFE are 191, less 0x7F makes 190. This
    // guards the loops against silently skipping codes.
    EXPECT_EQ(twoByte, 126 * 190);
    EXPECT_EQ(failures, 0);
}

TEST(Gbk, WritesWhatItCannotHoldAsQuestionMark)
{
    struct Case
    {
        const char* name;
        QString text;
        const char* bytes;
        // Counts replaced characters, not UTF-16 units: the emoji takes two units but adds 1. It
        // cannot be had by counting question marks, since the text may hold its own.
        qsizetype replaced;
    };
    const Case cases[] = {
        { "chinese", u(u"中文"), "D6 D0 CE C4", 0 },
        { "euro is one byte", u(u"€"), "80", 0 },
        { "latin letter in the code page", u(u"é"), "A8 A6", 0 },
        { "own question mark is not a replacement", u(u"a?b"), "61 3F 62", 0 },
        { "character beyond U+FFFF is one mark", u(u"a😀b"), "61 3F 62", 1 },
        { "character outside the code page", u(u"x\u0101\u0E01"), "78 A8 A1 3F", 1 },
        { "lone low surrogate", QStringLiteral("x") + QChar(0xDC00) + QStringLiteral("y"), "78 3F 79", 1 },
        { "high surrogate at the end is not dropped", QStringLiteral("x") + QChar(0xD800), "78 3F", 1 },
        // The converter alone drops these without a mark.
        { "character of plane 14", u(u"a\U000E09E4b"), "61 3F 62", 1 },
        { "variation selector and zero-width joiner", u(u"a\uFE0F\u200Db"), "61 3F 3F 62", 2 },
        { "empty", QString(), "", 0 },
    };
    for (const Case& c : cases) {
        qsizetype replaced = -1;
        const QByteArray bytes = Gbk::fromUnicode(c.text, &replaced);
        EXPECT_EQ(hex(bytes), c.bytes) << c.name;
        EXPECT_EQ(replaced, c.replaced) << c.name;
        EXPECT_EQ(Gbk::byteLength(c.text), bytes.size()) << c.name;
    }
}

TEST(Gbk, ReadsInvalidBytesAsReplacementMarks)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* codes;
        qsizetype invalid;
    };
    // A bad lead costs one mark and the byte after it is read afresh: in 81 7F 41 the 7F cannot be
    // a trail, so the result is FFFD, 007F, 0041 with one invalid. The zero-byte row passes its
    // length because the constructor would otherwise stop at the zero.
    const Case cases[] = {
        { "valid text", QByteArray("\xD6\xD0\x41"), "4E2D 0041", 0 },
        { "lead without a trail keeps the next byte", QByteArray("\x81\x7F\x41"), "FFFD 007F 0041", 1 },
        { "lead before an ASCII digit", QByteArray("\xA1\x30"), "FFFD 0030", 1 },
        { "lead cut off at the end is marked", QByteArray("\xD6\xD0\xCE"), "4E2D FFFD", 1 },
        { "a lone lead byte is marked", QByteArray("\xD6"), "FFFD", 1 },
        { "pairs after ASCII end whole", QByteArray("x\xD6\xD0\xD6\xD0"), "0078 4E2D 4E2D", 0 },
        { "pairs after ASCII end in a cut lead", QByteArray("x\xD6\xD0\xD6"), "0078 4E2D FFFD", 1 },
        { "four-byte GB18030 form is not GBK", QByteArray("\x81\x30\x81\x30"), "FFFD 0030 FFFD 0030", 2 },
        { "zero byte is a character", QByteArray("a\0b", 3), "0061 0000 0062", 0 },
    };
    for (const Case& c : cases) {
        qsizetype invalid = -1;
        EXPECT_EQ(codes(Gbk::toUnicode(c.bytes, &invalid)), c.codes) << c.name;
        EXPECT_EQ(invalid, c.invalid) << c.name;
        // The UTF-8 form reads the same, alone and between ASCII runs.
        for (const QByteArray& bytes : { c.bytes, "<a x='" + c.bytes + "'/>" + c.bytes + c.bytes }) {
            qsizetype utf8Invalid = -1;
            // Expected values come from toUnicode on the same bytes, not from the table: with two
            // copies joined, a cut lead at the end of the first can pair with the start of the
            // second.
            EXPECT_EQ(Gbk::toUtf8(bytes, &utf8Invalid), Gbk::toUnicode(bytes, &invalid).toUtf8()) << c.name;
            EXPECT_EQ(utf8Invalid, invalid) << c.name;
        }
    }
}

// Byte counts and positions against the encoded form itself, for every cut of
// a few mixed texts: a cut never splits a character and takes all that fits.
TEST(Gbk, TruncatesAndCountsPositionsWithoutSplittingACharacter)
{
    const QString texts[] = {
        u(u"a中b文c"),
        u(u"科目筛选维护"),
        u(u"x😀y\u0E01z"),
        u(u"€123甲"),
    };
    for (const QString& text : texts) {
        const qsizetype total = Gbk::fromUnicode(text).size();
        EXPECT_EQ(Gbk::byteLength(text), total);
        // Runs one past the total so that a limit longer than the text is covered too.
        for (qsizetype n = 0; n <= total + 1; ++n) {
            const QString cut = Gbk::truncated(text, n);
            // In "a中b文c" a limit of 2 bytes leaves just "a", length 1, because 中 would need bytes
            // 1 and 2.
            const qsizetype len = Gbk::fromUnicode(cut).size();
            ASSERT_TRUE(text.startsWith(cut));
            EXPECT_LE(len, n);
            if (cut.size() < text.size()) {
                EXPECT_FALSE(!cut.isEmpty() && cut.back().isHighSurrogate()) << "split pair at " << n;
                // One character more would not fit.
                const qsizetype next = text[cut.size()].isHighSurrogate() ? 2 : 1;
                // Steps over both units of a surrogate pair, so the longer text also ends on a
                // whole character.
                EXPECT_GT(Gbk::fromUnicode(text.first(cut.size() + next)).size(), n);
            }
            EXPECT_EQ(Gbk::byteOffset(text, cut.size()), len);
            EXPECT_EQ(
                Gbk::positionOfByte(text, n), n >= total ? text.size() : Gbk::truncated(text, n).size());
        }
    }
    // Inside a two-byte character a byte offset names that character.
    EXPECT_EQ(Gbk::positionOfByte(u(u"中文"), 3), 1);
    // A position past the end counts as the end: two characters of two bytes each give 4.
    EXPECT_EQ(Gbk::byteOffset(u(u"中文"), 99), 4);
}
