// The parameter-document builder: any value written with SetElement comes
// back unchanged from a new operator that parses the document's text, at any
// path, next to any element text; a refused write raises QlError only for a
// name that is no XML name or a value with a NUL character. Any text given as
// a document either parses or raises QlError.

#include "fuzz/FuzzCheck.h"
#include "module/host/Qlxmloperate.h"
#include "platform/core/Errors.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

QString takeText(FuzzedDataProvider& in, size_t max)
{
    const std::string bytes = in.ConsumeRandomLengthString(max);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    static const char* const paths[] = { "", "row", "a/b", "a/b/c" };
    const QString path = QString::fromLatin1(paths[in.ConsumeIntegralInRange<size_t>(0, 3)]);
    const int index = in.ConsumeIntegralInRange<int>(0, 2);
    const bool fuzzedName = in.ConsumeBool();
    const QString name = fuzzedName ? takeText(in, 16) : QStringLiteral("vc_km");
    const QString text = takeText(in, 32);
    const std::string rest = in.ConsumeBytesAsString(in.remaining_bytes());
    const QString value = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
    if (name == QLatin1String("after"))
        return 0; // the same name twice: the second value wins, as documented

    TXMLOperator writer(QStringLiteral("<param/>"));
    try {
        writer.SetElement(
            path, { name, QStringLiteral("after") }, { value, QStringLiteral("x") }, text, index);
    } catch (const QlError&) {
        FUZZ_CHECK(fuzzedName || value.contains(QChar(0)) || text.contains(QChar(0)),
            "a value is refused only for a NUL character");
        return 0;
    }
    FUZZ_CHECK(writer.GetElementAttr(path, name, index).toString() == value, "value from the writer");

    const QString xml = writer.DOMDocument().xml();
    try {
        const TXMLOperator reader(xml);
        const Variant back = reader.GetElementAttr(path, name, index);
        FUZZ_CHECK(back.isString() && back.toString() == value, "value after a parse of the text");
        FUZZ_CHECK(
            reader.GetElementAttr(path, QStringLiteral("after"), index).toString() == QStringLiteral("x"),
            "the next attribute is untouched");
        // Element text (which no caller reads back) loses a carriage return
        // and text of blanks only in a parse; values keep everything.
        if (!text.contains(u'\r') && !text.trimmed().isEmpty())
            FUZZ_CHECK(reader.DOMDocument().xml() == xml, "the text parses to the same document");
    } catch (const QlError& e) {
        std::fprintf(stderr, "%s\n%s\n", qPrintable(e.message()), qPrintable(xml));
        FUZZ_CHECK(false, "the document's own text parses");
    }

    // The same bytes as a whole document.
    try {
        const TXMLOperator any(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
        (void)any.GetElementAttr(QStringLiteral("a/b"), QStringLiteral("c"));
        (void)any.DOMDocument().xml();
    } catch (const QlError&) {
    }
    return 0;
}
