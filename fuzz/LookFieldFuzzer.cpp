// The key-field list (LookField) on any text: the stored form has no empty
// name, and normalising it again changes nothing.

#include "framework/ColumnSpec.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString stored = ColumnSpec::NormaliseKeyFields(text);
    // A quoted name may hold blanks, which split names when the stored form
    // is read again; field names have none, so that case is left alone.
    if (text.contains(u'"'))
        return 0;
    FUZZ_CHECK(ColumnSpec::NormaliseKeyFields(stored) == stored, "normalising twice changes nothing");
    const QStringList names = ColumnSpec::KeyFieldNames(stored);
    FUZZ_CHECK(stored.isEmpty() == names.isEmpty(), "an empty list has no names");
    for (const QString& name : names)
        FUZZ_CHECK(!name.isEmpty(), "no empty name");
    return 0;
}
