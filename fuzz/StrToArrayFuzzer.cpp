// StrToArray on any text and delimiter: the pieces joined with the delimiter
// give the text back, no piece holds the delimiter, there is one piece more
// than the delimiter occurs (counted left to right without overlap), and an
// empty text or delimiter is handled as documented.

#include "fuzz/FuzzCheck.h"
#include "module/host/Qlstrutils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString all = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype delimiterLength = std::min<qsizetype>(data[0] % 4, all.size());
    const QString delimiter = all.left(delimiterLength);
    const QString text = all.mid(delimiterLength);

    const QStringList pieces = StrToArray(text, delimiter);
    if (text.isEmpty()) {
        FUZZ_CHECK(pieces.isEmpty(), "an empty text has no pieces");
        return 0;
    }
    if (delimiter.isEmpty()) {
        FUZZ_CHECK(pieces == QStringList { text }, "an empty delimiter leaves the text whole");
        return 0;
    }
    FUZZ_CHECK(pieces.join(delimiter) == text, "the pieces joined give the text");
    qsizetype occurrences = 0;
    for (qsizetype at = text.indexOf(delimiter); at >= 0; at = text.indexOf(delimiter, at + delimiter.size()))
        ++occurrences;
    FUZZ_CHECK(pieces.size() == occurrences + 1, "one piece more than the delimiter occurs");
    for (const QString& piece : pieces)
        FUZZ_CHECK(!piece.contains(delimiter), "no piece holds the delimiter");
    return 0;
}
