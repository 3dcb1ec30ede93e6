// The GBK converter on any bytes and any text: decoding marks every faulty
// byte, decoding what encoding gave is stable, byte counts agree with the
// encoder, and a cut never splits a character.

#include "fuzz/FuzzCheck.h"
#include "platform/core/Gbk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype invalid = 0;
    const QString text = Gbk::toUnicode(bytes, &invalid);
    FUZZ_CHECK(invalid >= 0 && invalid <= bytes.size(), "faulty byte count");
    FUZZ_CHECK(invalid > 0 || !text.contains(QChar(0xFFFD)), "U+FFFD only where a byte was faulty");

    qsizetype replaced = 0;
    const QByteArray encoded = Gbk::fromUnicode(text, &replaced);
    FUZZ_CHECK(Gbk::byteLength(text) == encoded.size(), "byteLength is the encoder's length");
    if (invalid == 0 && replaced == 0)
        FUZZ_CHECK(Gbk::toUnicode(encoded) == text, "valid GBK decodes to the same text again");

    // The input read as UTF-8 text too: what the program's own strings hold.
    const QString any = QString::fromUtf8(bytes);
    const QByteArray anyBytes = Gbk::fromUnicode(any, &replaced);
    FUZZ_CHECK(Gbk::byteLength(any) == anyBytes.size(), "byteLength of any text");
    for (qsizetype max : { qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(size / 2), qsizetype(size) }) {
        const QString cut = Gbk::truncated(any, max);
        FUZZ_CHECK(Gbk::byteLength(cut) <= max, "a cut fits its byte limit");
        FUZZ_CHECK(any.startsWith(cut), "a cut is a start of the text");
        FUZZ_CHECK(cut.isEmpty() || !cut.back().isHighSurrogate(), "a cut never splits a pair");
        const qsizetype pos = Gbk::positionOfByte(any, max);
        FUZZ_CHECK(pos >= 0 && pos <= any.size(), "position in range");
        FUZZ_CHECK(Gbk::byteOffset(any, pos) <= max, "the character's start is at or before the offset");
    }
    return 0;
}
