// The list import's file reader, in three modes chosen by the first byte:
//
// 0. any bytes, as a workbook (every column) and as CSV: rows or a QlError,
//    never more than a sheet holds;
// 1. a workbook built around fuzzed XML: the rest split at the first NUL
//    into the sheet's XML and the shared strings' XML, zipped with the parts
//    a workbook needs, read for two wanted titles: within the caps;
// 2. a workbook written from fuzzed cells (shared and inline strings with
//    any character, escaped as the format requires, whole numbers, booleans,
//    errors, at any place up to the last column): the wanted columns read
//    back exactly as a plain model of the sheet has them;
// 3. fuzzed XML read in windows of a fuzzed size of a few bytes: when the
//    windows take it, their rows are those of pugixml's reading of the
//    whole part.
//
// In every mode the heap the read takes stays within the import's memory
// bound (counted through the sanitizer's allocation hooks).

#include "framework/io/SheetReader.h"
#include "framework/io/XmlWindows.h"
#include "fuzz/FuzzCheck.h"
#include "platform/core/Errors.h"

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QL_COUNT_HEAP 1
#endif
#endif

namespace {

// What the import may take of the heap, whatever the file.
constexpr size_t MemoryBound = size_t(512) << 20;

#ifdef QL_COUNT_HEAP
// Signed: what was allocated before the hooks and freed after takes the
// count below zero.
long long g_live = 0;
long long g_peak = 0;

void CountMalloc(const volatile void*, size_t size)
{
    g_live += (long long)size;
    g_peak = std::max(g_peak, g_live);
}

void CountFree(const volatile void* p)
{
    g_live -= (long long)__sanitizer_get_allocated_size(const_cast<const void*>(p));
}
#endif

// The peak of the heap over what it held when the read began.
class HeapPeak
{
public:
    HeapPeak()
    {
#ifdef QL_COUNT_HEAP
        g_peak = g_live;
        m_start = g_live;
#endif
    }
    size_t Rise() const
    {
#ifdef QL_COUNT_HEAP
        return size_t(std::max(0LL, g_peak - m_start));
#else
        return 0;
#endif
    }

private:
    long long m_start = 0;
};

const std::string Ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";

// A workbook of one sheet, zipped in memory.
QByteArray Workbook(const std::string& sheet, const std::string& shared)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_source_keep(buffer);
    std::map<std::string, std::string> parts {
        { "xl/workbook.xml",
            "<workbook " + Ns
                + " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                  "<sheet name=\"a\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>" },
        { "xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.xml\"/></Relationships>" },
        { "xl/worksheets/sheet1.xml", sheet },
        { "xl/sharedStrings.xml", shared },
    };
    for (const auto& [name, contents] : parts) {
        zip_source_t* part = zip_source_buffer(archive, contents.data(), contents.size(), 0);
        zip_file_add(archive, name.c_str(), part, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(archive) != 0)
        zip_discard(archive);
    QByteArray bytes;
    zip_stat_t st;
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(qsizetype(st.size));
        zip_source_read(buffer, bytes.data(), st.size);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

void CheckTable(const SheetTable& table, qsizetype titles)
{
    FUZZ_CHECK(table.lines.size() <= size_t(SheetLimits::DataRows), "no more rows than an import keeps");
    for (const SheetTable::Line& line : table.lines) {
        FUZZ_CHECK(line.line > table.titleLine, "rows below the title row");
        FUZZ_CHECK(line.cells.size() == size_t(titles), "one cell for each wanted title");
        for (const SheetCell& cell : line.cells)
            FUZZ_CHECK(cell.text.size() <= SheetLimits::CellChars, "no more text than a cell holds");
    }
}

// Reads fuzzed bytes one by one; zero once they are used up.
class Bytes
{
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    bool AtEnd() const { return m_at >= m_size; }
    uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t Next16() { return uint16_t(Next() | (Next() << 8)); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::string Letters(int column)
{
    std::string letters;
    for (++column; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), char('A' + (column - 1) % 26));
    return letters;
}

// A text as XML holds it in a string item: each underscore as the escape
// of itself, so that none starts an escape; characters XML cannot hold as
// escapes; markup as entities.
std::string Escaped(const QString& text)
{
    std::string out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '_' || (u < 0x20 && u != '\t' && u != '\n') || u == 0xFFFE || u == 0xFFFF)
            out += QStringLiteral("_x%1_").arg(u, 4, 16, QLatin1Char('0')).toStdString();
        else if (u == '&')
            out += "&amp;";
        else if (u == '<')
            out += "&lt;";
        else if (u == '>')
            out += "&gt;";
        else
            out += QString(c).toStdString();
    }
    return out;
}

// Mode 2: cells from the bytes, the sheet written from them, and what a
// plain model of it says the import keeps: titles "甲" and "乙" in row 1,
// at columns the bytes choose.
void WrittenCells(Bytes& in)
{
    const int first = in.Next16() % SheetLimits::Columns;
    const int second = (first + 1 + in.Next16() % (SheetLimits::Columns - 1)) % SheetLimits::Columns;
    std::map<int, std::map<int, std::string>> xml; // row -> column -> <c> element
    std::map<int, std::map<int, QString>> model; // of the wanted columns
    std::string shared;
    int strings = 0;
    xml[0][first] = "<c r=\"" + Letters(first) + "1\" t=\"inlineStr\"><is><t>甲</t></is></c>";
    xml[0][second] = "<c r=\"" + Letters(second) + "1\" t=\"inlineStr\"><is><t>乙</t></is></c>";
    int row = 1;
    while (!in.AtEnd()) {
        row += in.Next() % 4;
        const uint8_t kind = in.Next();
        // Mostly the wanted columns, at times any other.
        const int column = kind & 0x80 ? in.Next16() % SheetLimits::Columns : (kind & 0x40 ? first : second);
        const std::string ref = Letters(column) + std::to_string(row + 1);
        QString value;
        std::string element;
        switch (kind % 5) {
        case 0:
        case 1: {
            for (int n = in.Next() % 8; n > 0; --n) {
                const ushort u = in.Next16();
                // Characters of the plane, without surrogates.
                value += QChar(u >= 0xD800 && u <= 0xDFFF ? ushort(u - 0x800) : u);
            }
            if (kind % 5 == 0) {
                shared += "<si><t xml:space=\"preserve\">" + Escaped(value) + "</t></si>";
                element = "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(strings++) + "</v></c>";
            } else {
                element = "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                    + Escaped(value) + "</t></is></c>";
            }
            break;
        }
        case 2: {
            const qint64 number = qint64(in.Next16()) * in.Next16() * (in.Next() & 1 ? -1 : 1);
            value = QString::number(number);
            element = "<c r=\"" + ref + "\"><v>" + value.toStdString() + "</v></c>";
            break;
        }
        case 3:
            value = in.Next() & 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            element = "<c r=\"" + ref + "\" t=\"b\"><v>" + (value == u"TRUE" ? "1" : "0") + "</v></c>";
            break;
        default:
            value = QStringLiteral("#N/A");
            element = "<c r=\"" + ref + "\" t=\"e\"><v>#N/A</v></c>";
            break;
        }
        xml[row][column] = element;
        if (column == first || column == second)
            model[row][column] = value;
        else
            model[row];
    }
    std::string sheet = "<worksheet " + Ns + "><sheetData>";
    for (const auto& [r, cells] : xml) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (const auto& [c, element] : cells)
            sheet += element;
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    const std::string sst = "<sst " + Ns + ">" + shared + "</sst>";

    const SheetTable table = SheetReader::ParseXlsxTable(Workbook(sheet, sst), { "甲", "乙" });
    FUZZ_CHECK(table.titleLine == 1, "the title row is the first");
    CheckTable(table, 2);
    auto line = table.lines.begin();
    for (const auto& [r, values] : model) {
        const QString a = values.count(first) ? values.at(first) : QString();
        const QString b = values.count(second) ? values.at(second) : QString();
        if (a.isEmpty() && b.isEmpty())
            continue;
        FUZZ_CHECK(
            line != table.lines.end() && line->line == r + 1, "each row with a wanted value, in its place");
        FUZZ_CHECK(line->cells[0].text == a && line->cells[1].text == b, "the wanted values as written");
        ++line;
    }
    FUZZ_CHECK(line == table.lines.end(), "no row the sheet does not have");
}

// Every row and merged range under node, written out, in order.
void CutElements(const pugi::xml_node& node, std::string& out)
{
    for (const pugi::xml_node& child : node.children()) {
        const std::string name = child.name();
        const std::string local = name.substr(name.rfind(':') + 1);
        if (local == "row" || local == "mergeCell") {
            std::ostringstream text;
            child.print(text, "", pugi::format_raw);
            out += text.str() + '\n';
        } else {
            CutElements(child, out);
        }
    }
}

// Mode 3: the part in windows of a few bytes, beside the whole part.
void Windows(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    const size_t windowBytes = 1 + data[0] % 64;
    const std::string xml(reinterpret_cast<const char*>(data + 1), size - 1);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    zip_source_keep(source);
    zip_file_add(archive, "part.xml", zip_source_buffer(archive, xml.data(), xml.size(), 0), 0);
    if (zip_close(archive) != 0)
        zip_discard(archive);
    archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_file_t* file = archive ? zip_fopen(archive, "part.xml", 0) : nullptr;
    std::string windowed;
    bool read = file != nullptr;
    try {
        if (file)
            XmlWindows({ "row", "mergeCell" }, QStringLiteral("一行"), QString(), windowBytes)
                .Read(
                    file, 1 << 20, [&](const pugi::xml_document& window) { CutElements(window, windowed); });
    } catch (const QlError&) {
        read = false;
    }
    if (file)
        zip_fclose(file);
    if (archive)
        zip_discard(archive);
    else
        zip_source_free(source);
    zip_error_fini(&error);
    if (!read)
        return;
    pugi::xml_document whole;
    FUZZ_CHECK(whole.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                   pugi::encoding_utf8),
        "what the windows read, the whole part parses");
    std::string rows;
    CutElements(whole, rows);
    FUZZ_CHECK(windowed == rows, "the windows give the rows of the whole part");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
#ifdef QL_COUNT_HEAP
    __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree);
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const HeapPeak heap;
    const uint8_t mode = data[0] % 4;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        if (mode == 0) {
            const std::vector<SheetRow> rows = SheetReader::ParseXlsx(rest);
            FUZZ_CHECK(rows.size() <= size_t(SheetLimits::Rows), "no more rows than a sheet holds");
            for (const SheetRow& row : rows)
                FUZZ_CHECK(row.size() <= size_t(SheetLimits::Columns), "no more columns than a sheet holds");
        } else if (mode == 1) {
            const qsizetype split = rest.indexOf('\0');
            const QByteArray sheet = split < 0 ? rest : rest.left(split);
            const QByteArray shared = split < 0 ? QByteArray() : rest.mid(split + 1);
            CheckTable(SheetReader::ParseXlsxTable(Workbook(sheet.toStdString(), shared.toStdString()),
                           { QStringLiteral("甲"), QStringLiteral("乙") }),
                2);
        } else if (mode == 2) {
            Bytes in(data + 1, size - 1);
            WrittenCells(in);
        } else {
            Windows(data + 1, size - 1);
        }
    } catch (const QlError&) {
        FUZZ_CHECK(mode != 2, "a written sheet is read");
    }
    if (mode == 0) {
        try {
            const std::vector<SheetRow> csv = SheetReader::ParseCsv(QString::fromUtf8(rest));
            for (const SheetRow& row : csv)
                for (const SheetCell& cell : row)
                    FUZZ_CHECK((cell.kind == SheetCell::Kind::Empty) == cell.text.isEmpty(),
                        "a cell is empty exactly when it has no text");
        } catch (const QlError&) {
        }
    }
    FUZZ_CHECK(heap.Rise() < MemoryBound, "the read stays within the memory bound");
    return 0;
}
