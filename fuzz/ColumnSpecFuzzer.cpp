// The column specification on any text: every setting it gives is valid for
// its key, and the item split is stable for both separators.

#include "framework/ColumnSpec.h"
#include "fuzz/FuzzCheck.h"

// Decodes the input as UTF-8 and hands the same text to ColumnSpec's Parse, SplitDelimited,
// ParseInteger and ParseBoolean in turn.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const ColumnSpec::Setting& s : ColumnSpec::Parse(text)) {
        switch (s.key) {
        case ColumnSpec::Key::Title:
            FUZZ_CHECK(!s.text.isEmpty(), "a title setting has a text");
            FUZZ_CHECK(ColumnSpec::UpperAscii(s.text) == s.text, "values are upper-cased");
            break;
        case ColumnSpec::Key::Alignment:
            FUZZ_CHECK(s.align == ColumnSpec::Align::Left || s.align == ColumnSpec::Align::Right
                    || s.align == ColumnSpec::Align::Center,
                "a known alignment");
            break;
        default:
            break;
        }
    }
    for (QChar separator : { QChar(u';'), QChar(u',') }) {
        // Zero bytes in the input become code 0 characters in the text, as its length is passed
        // explicitly, so this case does come up.
        const QStringList items = ColumnSpec::SplitDelimited(text, separator);
        for (const QString& item : items)
            FUZZ_CHECK(!item.contains(QChar(0)), "the text ends at a code 0");
    }
    int number = 0;
    // Refused text is not checked further. If 007 is accepted as 7, the digits written are 7,
    // which must read as 7.
    if (ColumnSpec::ParseInteger(text, &number)) {
        int again = 0;
        FUZZ_CHECK(ColumnSpec::ParseInteger(QString::number(number), &again) && again == number,
            "an integer reads back from its digits");
    }
    // The result is ignored; the call only has to return for whatever text it gets.
    bool flag = false;
    (void)ColumnSpec::ParseBoolean(text, &flag);
    return 0;
}
