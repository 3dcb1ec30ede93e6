#include "framework/io/SheetReader.h"

#include "framework/io/CsvFormula.h"
#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"
#include "platform/core/Variant.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

// Limits of a worksheet, and of what one part of a workbook may unpack to:
// a file beyond them is no list a person made (or a zip bomb).
constexpr size_t MaxColumns = 16384;
constexpr size_t MaxRows = 1048576;
constexpr zip_uint64_t MaxPartBytes = 512u << 20;

// What cannot be read is named by the file's path, or, for bytes, as "工作簿".
[[noreturn]] void ReadFailed(const QString& source, const QString& reason)
{
    throw QlError(QStringLiteral("无法读取%1：%2").arg(source, reason));
}

QString FileSource(const QString& path)
{
    return QStringLiteral("文件 ") + QDir::toNativeSeparators(path);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        ReadFailed(FileSource(path), file.errorString());
    if (file.size() > qint64(MaxPartBytes))
        ReadFailed(FileSource(path), QStringLiteral("文件过大"));
    return file.readAll();
}

struct CloseZip
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The zip package of a workbook, over its bytes (which must outlive it).
class Workbook
{
public:
    Workbook(const QByteArray& bytes, const QString& source) : m_source(source)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* buffer
            = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (buffer)
            m_zip.reset(zip_open_from_source(buffer, ZIP_RDONLY, &error));
        if (!m_zip) {
            if (buffer)
                zip_source_free(buffer);
            const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
            zip_error_fini(&error);
            ReadFailed(source, QStringLiteral("不是 Excel 工作簿（%1）").arg(reason));
        }
        zip_error_fini(&error);
    }

    // The part's XML; false when the workbook has no such part.
    bool Load(const QString& name, pugi::xml_document& doc) const
    {
        const QByteArray entry = name.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(m_zip.get(), entry.constData(), 0, &st) != 0)
            return false;
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > MaxPartBytes)
            ReadFailed(m_source, QStringLiteral("%1 过大").arg(name));
        zip_file_t* file = zip_fopen(m_zip.get(), entry.constData(), 0);
        if (!file)
            ReadFailed(m_source, QStringLiteral("%1 无法解压").arg(name));
        std::unique_ptr<char[]> bytes(new char[size_t(st.size) + 1]);
        const zip_int64_t read = zip_fread(file, bytes.get(), st.size);
        zip_fclose(file);
        if (read < 0 || zip_uint64_t(read) != st.size)
            ReadFailed(m_source, QStringLiteral("%1 已损坏").arg(name));
        const pugi::xml_parse_result parsed = doc.load_buffer(bytes.get(), size_t(read));
        if (!parsed)
            ReadFailed(m_source,
                QStringLiteral("%1 不是有效的 XML（%2）").arg(name, QString::fromUtf8(parsed.description())));
        return true;
    }

private:
    QString m_source;
    std::unique_ptr<zip_t, CloseZip> m_zip;
};

// The text of a string item: its <t>, or the <t> of each of its runs.
QString ItemText(const pugi::xml_node& item)
{
    if (const pugi::xml_node t = item.child("t"))
        return QString::fromUtf8(t.text().get());
    QString text;
    for (const pugi::xml_node& run : item.children("r"))
        text += QString::fromUtf8(run.child("t").text().get());
    return text;
}

// Whether a number format shows a date: the built-in date formats, or a
// format with day, month or year letters outside quotes and brackets.
bool IsDateFormat(int id, const QString& code)
{
    if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
        return true;
    bool quoted = false;
    bool bracket = false;
    for (QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            bracket = true;
        else if (!quoted && c == u']')
            bracket = false;
        else if (!quoted && !bracket && QStringLiteral("dDmMyY").contains(c))
            return true;
    }
    return false;
}

// The styles (cellXfs positions) whose number format is a date.
std::set<int> DateStyles(const Workbook& book)
{
    std::set<int> dates;
    pugi::xml_document doc;
    if (!book.Load(QStringLiteral("xl/styles.xml"), doc))
        return dates;
    const pugi::xml_node sheet = doc.child("styleSheet");
    std::map<int, QString> codes;
    for (const pugi::xml_node& f : sheet.child("numFmts").children("numFmt"))
        codes[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());
    int index = 0;
    for (const pugi::xml_node& xf : sheet.child("cellXfs").children("xf")) {
        const int id = xf.attribute("numFmtId").as_int();
        if (IsDateFormat(id, codes.count(id) ? codes[id] : QString()))
            dates.insert(index);
        ++index;
    }
    return dates;
}

// "B12" -> column 1; -1 when the reference has no column letters.
int ColumnOf(const char* reference)
{
    long column = 0;
    const char* p = reference;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        column = column * 26 + (*p - 'A' + 1);
        if (column > long(MaxColumns))
            return -1;
    }
    return p == reference ? -1 : int(column - 1);
}

QString NumberText(double number)
{
    // Whole numbers without a decimal point: 1001, not 1001.0.
    if (std::fabs(number) < 1e15 && number == std::floor(number))
        return QString::number(qint64(number));
    return QString::number(number, 'g', 15);
}

// The workbook's first sheet, as its workbook part and relations name it.
QString FirstSheetPart(const Workbook& book, const QString& source)
{
    pugi::xml_document workbook;
    if (!book.Load(QStringLiteral("xl/workbook.xml"), workbook))
        ReadFailed(source, QStringLiteral("不是 Excel 工作簿（缺少 workbook.xml）"));
    const pugi::xml_node sheet = workbook.child("workbook").child("sheets").child("sheet");
    const char* id = sheet.attribute("r:id").value();
    pugi::xml_document rels;
    if (*id && book.Load(QStringLiteral("xl/_rels/workbook.xml.rels"), rels)) {
        for (const pugi::xml_node& rel : rels.child("Relationships").children("Relationship")) {
            if (std::strcmp(rel.attribute("Id").value(), id) != 0)
                continue;
            QString target = QString::fromUtf8(rel.attribute("Target").value());
            // Relative to xl/, or absolute from the package's root.
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

} // namespace

std::vector<SheetRow> SheetReader::Read(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? ReadCsv(path) : ReadXlsx(path);
}

std::vector<SheetRow> SheetReader::ReadXlsx(const QString& path)
{
    return ParseXlsx(ReadBytes(path), FileSource(path));
}

std::vector<SheetRow> SheetReader::ParseXlsx(const QByteArray& bytes, const QString& source)
{
    const Workbook book(bytes, source);
    std::vector<QString> shared;
    {
        pugi::xml_document doc;
        if (book.Load(QStringLiteral("xl/sharedStrings.xml"), doc)) {
            for (const pugi::xml_node& item : doc.child("sst").children("si"))
                shared.push_back(ItemText(item));
        }
    }
    const std::set<int> dateStyles = DateStyles(book);
    const QString part = FirstSheetPart(book, source);
    pugi::xml_document sheet;
    if (!book.Load(part, sheet))
        ReadFailed(source, QStringLiteral("缺少工作表 %1").arg(part));

    std::vector<SheetRow> rows;
    for (const pugi::xml_node& r : sheet.child("worksheet").child("sheetData").children("row")) {
        const long long number = r.attribute("r").as_llong(qlonglong(rows.size()) + 1);
        if (number < 1 || size_t(number) > MaxRows || size_t(number) <= rows.size())
            ReadFailed(source, QStringLiteral("行号 %1 无效").arg(number));
        rows.resize(size_t(number));
        SheetRow& row = rows.back();
        for (const pugi::xml_node& c : r.children("c")) {
            const pugi::xml_attribute ref = c.attribute("r");
            const int column = ref ? ColumnOf(ref.value()) : int(row.size());
            if (column < 0 || size_t(column) >= MaxColumns)
                ReadFailed(source, QStringLiteral("单元格 %1 无效").arg(QString::fromUtf8(ref.value())));
            if (size_t(column) >= row.size())
                row.resize(size_t(column) + 1);
            SheetCell& cell = row[size_t(column)];
            const std::string type = c.attribute("t").value();
            const char* value = c.child("v").text().get();
            if (type == "s") {
                const size_t index = size_t(c.child("v").text().as_ullong(~0ull));
                if (index >= shared.size())
                    ReadFailed(source, QStringLiteral("单元格引用了不存在的共享字符串"));
                cell = { SheetCell::Kind::Text, shared[index] };
            } else if (type == "inlineStr") {
                cell = { SheetCell::Kind::Text, ItemText(c.child("is")) };
            } else if (type == "str" || type == "e") {
                cell = { SheetCell::Kind::Text, QString::fromUtf8(value) };
            } else if (type == "b") {
                cell = { SheetCell::Kind::Number, QString::fromUtf8(value), c.child("v").text().as_double() };
            } else if (*value) {
                const double number = c.child("v").text().as_double();
                if (dateStyles.count(c.attribute("s").as_int(-1))) {
                    const QDateTime at = Variant::dateTimeFromOleDate(number);
                    const bool wholeDay = number == std::floor(number);
                    cell = { SheetCell::Kind::Date,
                        at.toString(
                            wholeDay ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                        number };
                } else {
                    cell = { SheetCell::Kind::Number, NumberText(number), number };
                }
            }
            if (cell.kind == SheetCell::Kind::Text && cell.text.isEmpty())
                cell.kind = SheetCell::Kind::Empty;
        }
    }
    return rows;
}

std::vector<SheetRow> SheetReader::ReadCsv(const QString& path)
{
    const QByteArray bytes = ReadBytes(path);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = Gbk::toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return ParseCsv(text);
}

std::vector<SheetRow> SheetReader::ParseCsv(const QString& text)
{
    std::vector<SheetRow> rows;
    SheetRow row;
    QString field;
    bool quoted = false; // inside a quoted field
    bool wasQuoted = false;
    const auto endField = [&] {
        SheetCell cell;
        if (!field.isEmpty() || wasQuoted)
            cell = { field.isEmpty() ? SheetCell::Kind::Empty : SheetCell::Kind::Text,
                CsvFormula::Unprotected(field) };
        row.push_back(cell);
        field.clear();
        wasQuoted = false;
    };
    const auto endRow = [&] {
        endField();
        // A line of empty fields is an empty row.
        if (std::all_of(
                row.begin(), row.end(), [](const SheetCell& c) { return c.kind == SheetCell::Kind::Empty; }))
            row.clear();
        rows.push_back(std::move(row));
        row = SheetRow();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
            wasQuoted = true;
        } else if (c == u',') {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || wasQuoted || !row.empty())
        endRow();
    return rows;
}
