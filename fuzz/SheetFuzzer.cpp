// The list import's file reader on any bytes, as a workbook and as CSV: it
// answers rows or a QlError, never more columns or rows than a sheet holds.

#include "framework/io/SheetReader.h"
#include "fuzz/FuzzCheck.h"
#include "platform/core/Errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const std::vector<SheetRow> rows = SheetReader::ParseXlsx(bytes);
        FUZZ_CHECK(rows.size() <= 1048576, "no more rows than a sheet holds");
        for (const SheetRow& row : rows)
            FUZZ_CHECK(row.size() <= 16384, "no more columns than a sheet holds");
    } catch (const QlError&) {
    }
    const std::vector<SheetRow> csv = SheetReader::ParseCsv(QString::fromUtf8(bytes));
    for (const SheetRow& row : csv)
        for (const SheetCell& cell : row)
            FUZZ_CHECK((cell.kind == SheetCell::Kind::Empty) == cell.text.isEmpty(),
                "a cell is empty exactly when it has no text");
    return 0;
}
