#include "framework/io/XlsxWorkbook.h"

#include "framework/io/XmlWindows.h"
#include "platform/core/Errors.h"
#include "platform/core/Variant.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace {

// What a part may unpack to: a sheet is read in windows, so only time is at
// stake; the shared strings are held; the workbook, its relations and its
// styles are read whole.
constexpr qint64 MaxSheetBytes = qint64(1) << 30;
constexpr qint64 MaxSharedBytes = qint64(512) << 20;
constexpr size_t MaxSharedText = size_t(128) << 20;
constexpr size_t MaxSharedCount = size_t(16) << 20;
constexpr qint64 MaxSmallPartBytes = qint64(32) << 20;
// Shared strings whose text is kept once made.
constexpr size_t MaxSharedTexts = size_t(1) << 20;

// Names without their namespace prefix: "x:row" is a row.
const char* Local(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const char* name, const char* local)
{
    return std::strcmp(Local(name), local) == 0;
}

// The elements of a sheet that its reading looks at, told apart without a
// string comparison for each: a sheet has several for every cell.
enum class Tag { Other, Row, C, V, Is, MergeCell };

Tag TagOf(const char* name)
{
    const char* local = name;
    for (const char* p = name; *p; ++p) {
        if (*p == ':')
            local = p + 1;
    }
    switch (local[0]) {
    case 'c':
        return local[1] == 0 ? Tag::C : Tag::Other;
    case 'v':
        return local[1] == 0 ? Tag::V : Tag::Other;
    case 'i':
        return local[1] == 's' && local[2] == 0 ? Tag::Is : Tag::Other;
    case 'r':
        return std::strcmp(local, "row") == 0 ? Tag::Row : Tag::Other;
    case 'm':
        return std::strcmp(local, "mergeCell") == 0 ? Tag::MergeCell : Tag::Other;
    default:
        return Tag::Other;
    }
}

// A cell's t attribute as Cell takes it: "s", "b", "e", "d", 'i' for
// "inlineStr", 'f' for "str" (a formula's text); a number otherwise.
char TypeOf(const char* t)
{
    if (!t)
        return 'n';
    if (t[0] && !t[1])
        return std::strchr("sbed", t[0]) ? t[0] : 'n';
    return std::strcmp(t, "inlineStr") == 0 ? 'i' : std::strcmp(t, "str") == 0 ? 'f' : 'n';
}

// pugixml's children of a node by their name without prefix.
template<typename F> void ForChildren(const pugi::xml_node& node, const char* local, F f)
{
    for (const pugi::xml_node& child : node.children()) {
        if (Is(child.name(), local))
            f(child);
    }
}

pugi::xml_node Child(const pugi::xml_node& node, const char* local)
{
    for (const pugi::xml_node& child : node.children()) {
        if (Is(child.name(), local))
            return child;
    }
    return {};
}

pugi::xml_attribute LocalAttribute(const pugi::xml_node& node, const char* local)
{
    for (const pugi::xml_attribute& a : node.attributes()) {
        if (Is(a.name(), local))
            return a;
    }
    return {};
}

// "B12" -> column 1 and row 11; false when it is no cell reference of a sheet.
bool CellReference(const char* text, int& row, int& column)
{
    long c = 0;
    const char* p = text;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        c = c * 26 + (*p - 'A' + 1);
        if (c > SheetLimits::Columns)
            return false;
    }
    if (p == text)
        return false;
    long r = 0;
    const char* digits = p;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        if (r > SheetLimits::Rows)
            return false;
    }
    column = int(c - 1);
    row = int(r - 1);
    return p != digits && r > 0;
}

// Just the column of a reference, for a cell: "XFD1" -> 16383; -1 when there are no letters.
int ColumnOf(const char* reference)
{
    long column = 0;
    const char* p = reference;
    for (; *p >= 'A' && *p <= 'Z'; ++p) {
        column = column * 26 + (*p - 'A' + 1);
        if (column > SheetLimits::Columns)
            return -1;
    }
    return p == reference ? -1 : int(column - 1);
}

// A text as the format keeps it: "_xHHHH_" stands for the character with
// that code ("_x000D_" a carriage return, "_x005F_" the underscore).
QString NumberText(double number, std::string_view value)
{
    // A whole number as written keeps every digit, beyond the 15 that a
    // double holds: 1234567890123456789, not 1.23456789012346e+18.
    const size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
    if (value.size() > sign && value.find_first_not_of("0123456789", sign) == std::string::npos) {
        const size_t first = std::min(value.find_first_not_of('0', sign), value.size() - 1);
        return QString::fromLatin1(value.substr(0, sign)) + QString::fromLatin1(value.substr(first));
    }
    if (std::fabs(number) < 9007199254740992.0 && number == std::floor(number))
        return QString::number(qint64(number));
    return QString::number(number, 'g', 15);
}

QString Utf8(std::string_view text)
{
    // Qt takes a leading U+FEFF for a byte-order mark and drops it; in a cell
    // it is a character the writer put there.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), qsizetype(text.size())));
}

QString DecodeEscapes(QString text)
{
    qsizetype at = text.indexOf(QLatin1String("_x"));
    if (at < 0)
        return text;
    QString decoded;
    decoded.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(QLatin1String("_x"), from)) {
        bool ok = false;
        const ushort code = at + 7 <= text.size() && text[at + 6] == u'_'
            ? QStringView(text).mid(at + 2, 4).toUShort(&ok, 16)
            : 0;
        const bool hex = ok && std::all_of(text.begin() + at + 2, text.begin() + at + 6, [](QChar c) {
            return c.isLetterOrNumber();
        });
        decoded += QStringView(text).mid(from, at - from);
        if (hex) {
            decoded += QChar(code);
            from = at + 7;
        } else {
            decoded += QLatin1String("_x");
            from = at + 2;
        }
    }
    decoded += QStringView(text).mid(from);
    return decoded;
}

// A string item's text, its escapes decoded; most texts have none, and
// are looked at only as bytes.
QString ItemText(std::string_view utf8)
{
    return utf8.find("_x") == std::string_view::npos ? Utf8(utf8) : DecodeEscapes(Utf8(utf8));
}

QString DateText(const QDateTime& at)
{
    return at.toString(at.time().msecsSinceStartOfDay() == 0 ? QStringLiteral("yyyy-MM-dd")
                                                             : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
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

// An element's text: its text and CDATA children one after another. Most
// have one, which is read where it stands.
std::string_view TextOf(const pugi::xml_node& node, std::string& scratch)
{
    const pugi::xml_node first = node.first_child();
    if (!first)
        return {};
    if (!first.next_sibling() && (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata))
        return first.value();
    scratch.clear();
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            scratch += child.value();
    }
    return scratch;
}

// The text of a string item (a shared string, a cell's inline string): its
// <t>, or its runs' <t>, without the phonetic runs (<rPh>).
void AppendItemText(const pugi::xml_node& item, std::string& out)
{
    for (const pugi::xml_node& child : item.children()) {
        const char* name = Local(child.name());
        if (std::strcmp(name, "t") == 0) {
            std::string scratch;
            out += TextOf(child, scratch);
        } else if (std::strcmp(name, "rPh") != 0) {
            AppendItemText(child, out);
        }
    }
}

// The shared strings' items, wherever the windows hold them.
void ReadItems(
    const pugi::xml_node& node, std::string& text, std::vector<quint32>& ends, const QString& prefix)
{
    for (const pugi::xml_node& child : node.children()) {
        if (std::strcmp(Local(child.name()), "si") != 0) {
            ReadItems(child, text, ends, prefix);
            continue;
        }
        AppendItemText(child, text);
        if (text.size() > MaxSharedText)
            throw QlError(prefix + QStringLiteral("共享字符串超过 %1 MB").arg(MaxSharedText >> 20));
        if (ends.size() >= MaxSharedCount)
            throw QlError(prefix + QStringLiteral("共享字符串超过 %1 个").arg(MaxSharedCount));
        ends.push_back(quint32(text.size()));
    }
}

} // namespace

// A sheet's cells, rows and merged ranges, handed to the sink window by
// window, in file order.
struct XlsxSheetWalk
{
    const XlsxWorkbook* book = nullptr;
    SheetSink* sink = nullptr;
    QString prefix; // of the errors: "无法读取文件 a.xlsx：xl/worksheets/sheet1.xml："
    int lastRow = -1;
    std::string value; // a cell's text, when it is made of several pieces
    std::string scratch;

    [[noreturn]] void Fail(const QString& reason) const { throw QlError(prefix + reason); }

    void Walk(const pugi::xml_node& node)
    {
        for (const pugi::xml_node& child : node.children()) {
            const Tag tag = TagOf(child.name());
            if (tag == Tag::Row)
                Row(child);
            else if (tag == Tag::MergeCell)
                Merge(child);
            else if (tag != Tag::C)
                Walk(child);
        }
    }

    void Row(const pugi::xml_node& row)
    {
        const char* r = LocalAttribute(row, "r").value();
        long long number = lastRow + 2;
        if (*r) {
            char* end = nullptr;
            number = std::strtoll(r, &end, 10);
            if (end == r || *end)
                number = 0;
        }
        if (number < 1 || number > SheetLimits::Rows || number <= lastRow + 1)
            Fail(QStringLiteral("行号 %1 无效").arg(QString::fromUtf8(r)));
        lastRow = int(number - 1);
        int nextColumn = 0;
        for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
            if (TagOf(c.name()) == Tag::C)
                nextColumn = Cell(c, nextColumn);
        }
        sink->EndRow(lastRow);
    }

    // Answers the column after the cell's.
    int Cell(const pugi::xml_node& c, int nextColumn)
    {
        // Unprefixed one-letter names: r, t and s.
        const char* r = nullptr;
        const char* t = nullptr;
        const char* s = nullptr;
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            if (name[0] && !name[1]) {
                if (name[0] == 'r')
                    r = a.value();
                else if (name[0] == 't')
                    t = a.value();
                else if (name[0] == 's')
                    s = a.value();
            }
        }
        const int at = r ? ColumnOf(r) : nextColumn;
        if (at < 0 || at >= SheetLimits::Columns)
            Fail(r ? QStringLiteral("单元格 %1 无效").arg(QString::fromUtf8(r))
                   : QStringLiteral("第 %1 行超过 %2 列").arg(lastRow + 1).arg(SheetLimits::Columns));
        if (!sink->Wants(lastRow, at))
            return at + 1;
        // The value of <v>, and the text of an inline string (<is>).
        std::string_view text;
        value.clear();
        bool pieces = false;
        for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
            const Tag tag = TagOf(child.name());
            if (tag != Tag::V && tag != Tag::Is)
                continue;
            if (!pieces && text.empty() && tag == Tag::V) {
                text = TextOf(child, scratch);
                continue;
            }
            if (!pieces) {
                value.assign(text);
                pieces = true;
            }
            if (tag == Tag::V)
                value += TextOf(child, scratch);
            else
                AppendItemText(child, value);
        }
        if (pieces)
            text = value;
        // Four bytes of UTF-8 at most for each character a cell may hold.
        if (text.size() > size_t(SheetLimits::CellChars) * 4)
            Fail(QStringLiteral("第 %1 行有超过 %2 个字符的单元格")
                     .arg(lastRow + 1)
                     .arg(SheetLimits::CellChars));
        sink->Take(lastRow, at, book->Cell(TypeOf(t), s ? std::atoi(s) : -1, text));
        return at + 1;
    }

    void Merge(const pugi::xml_node& merge)
    {
        const char* ref = LocalAttribute(merge, "ref").value();
        const char* colon = std::strchr(ref, ':');
        if (!colon)
            return;
        SheetRange range;
        const std::string first(ref, colon);
        if (!CellReference(first.c_str(), range.top, range.left)
            || !CellReference(colon + 1, range.bottom, range.right) || range.bottom < range.top
            || range.right < range.left)
            Fail(QStringLiteral("合并区域 %1 无效").arg(QString::fromUtf8(ref)));
        sink->Merge(range);
    }
};
XlsxWorkbook::XlsxWorkbook(const QString& path, const QString& source) : m_source(source)
{
    int error = 0;
    m_zip.reset(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!m_zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&e));
        zip_error_fini(&e);
        Refuse(QStringLiteral("不是 Excel 工作簿（%1）").arg(reason));
    }
    ReadWorkbook();
}

XlsxWorkbook::XlsxWorkbook(const QByteArray& bytes, const QString& source) : m_source(source)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (buffer)
        m_zip.reset(zip_open_from_source(buffer, ZIP_RDONLY, &error));
    if (!m_zip) {
        if (buffer)
            zip_source_free(buffer);
        const QString reason = QString::fromLocal8Bit(zip_error_strerror(&error));
        zip_error_fini(&error);
        Refuse(QStringLiteral("不是 Excel 工作簿（%1）").arg(reason));
    }
    zip_error_fini(&error);
    ReadWorkbook();
}

void XlsxWorkbook::Discard::operator()(zip* archive) const
{
    zip_discard(archive);
}

void XlsxWorkbook::Refuse(const QString& reason) const
{
    throw QlError(QStringLiteral("无法读取%1：%2").arg(m_source, reason));
}

QString XlsxWorkbook::PartPrefix(const QString& name) const
{
    return QStringLiteral("无法读取%1：%2：").arg(m_source, name);
}

bool XlsxWorkbook::ReadPart(const QString& name, qint64 cap, std::vector<std::string> cuts,
    const QString& unit, const std::function<void(const pugi::xml_document&)>& visit) const
{
    const QByteArray entry = name.toUtf8();
    zip_file_t* file = zip_fopen(m_zip.get(), entry.constData(), 0);
    if (!file)
        return false;
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closing(file, zip_fclose);
    XmlWindows(std::move(cuts), unit, PartPrefix(name)).Read(file, cap, visit);
    return true;
}
QByteArray XlsxWorkbook::Load(const QString& name) const
{
    const QByteArray entry = name.toUtf8();
    zip_file_t* file = zip_fopen(m_zip.get(), entry.constData(), 0);
    if (!file)
        return {};
    QByteArray bytes;
    char buffer[1 << 16];
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer, sizeof buffer);
        if (read < 0 || bytes.size() + read > MaxSmallPartBytes) {
            zip_fclose(file);
            Refuse(read < 0 ? QStringLiteral("%1 已损坏").arg(name)
                            : QStringLiteral("%1 解压后超过 %2 MB").arg(name).arg(MaxSmallPartBytes >> 20));
        }
        if (read == 0)
            break;
        bytes.append(buffer, qsizetype(read));
    }
    zip_fclose(file);
    return bytes;
}

void XlsxWorkbook::ReadWorkbook()
{
    const QByteArray workbookXml = Load(QStringLiteral("xl/workbook.xml"));
    pugi::xml_document workbook;
    if (workbookXml.isEmpty() || !workbook.load_buffer(workbookXml.constData(), size_t(workbookXml.size())))
        Refuse(QStringLiteral("不是 Excel 工作簿（缺少 workbook.xml）"));
    const pugi::xml_node root = workbook.document_element();
    const QString date1904 = QString::fromUtf8(LocalAttribute(Child(root, "workbookPr"), "date1904").value());
    m_date1904 = date1904 == u"1" || date1904 == u"true";

    std::map<std::string, std::string> targets; // relation id -> worksheet part
    const QByteArray relsXml = Load(QStringLiteral("xl/_rels/workbook.xml.rels"));
    pugi::xml_document rels;
    if (rels.load_buffer(relsXml.constData(), size_t(relsXml.size()))) {
        ForChildren(rels.document_element(), "Relationship", [&](const pugi::xml_node& rel) {
            const QString type = QString::fromUtf8(rel.attribute("Type").value());
            if (!type.endsWith(QStringLiteral("/worksheet")))
                return;
            const QString target = QString::fromUtf8(rel.attribute("Target").value());
            // Relative to xl/, or absolute from the package's root.
            const QString part = target.startsWith(u'/') ? QDir::cleanPath(target.mid(1))
                                                         : QDir::cleanPath(QStringLiteral("xl/") + target);
            targets[rel.attribute("Id").value()] = part.toStdString();
        });
    }
    int position = 0;
    ForChildren(Child(root, "sheets"), "sheet", [&](const pugi::xml_node& sheet) {
        const std::string state = LocalAttribute(sheet, "state").value();
        const auto target = targets.find(LocalAttribute(sheet, "id").value());
        // Without relations the sheets are where writers put them.
        const QString part = relsXml.isEmpty()
            ? QStringLiteral("xl/worksheets/sheet%1.xml").arg(position + 1)
            : (target == targets.end() ? QString() : QString::fromStdString(target->second));
        ++position;
        if (state == "hidden" || state == "veryHidden" || part.isEmpty())
            return;
        m_sheetNames << QString::fromUtf8(sheet.attribute("name").value());
        m_sheetParts << part;
    });
    if (m_sheetParts.isEmpty())
        Refuse(QStringLiteral("工作簿中没有可见的工作表"));
    ReadStyles();
}

void XlsxWorkbook::ReadStyles()
{
    const QByteArray xml = Load(QStringLiteral("xl/styles.xml"));
    pugi::xml_document doc;
    if (xml.isEmpty() || !doc.load_buffer(xml.constData(), size_t(xml.size())))
        return;
    const pugi::xml_node sheet = doc.document_element();
    std::map<int, QString> codes;
    ForChildren(Child(sheet, "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
        codes[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());
    });
    int index = 0;
    ForChildren(Child(sheet, "cellXfs"), "xf", [&](const pugi::xml_node& xf) {
        const int id = xf.attribute("numFmtId").as_int();
        const auto code = codes.find(id);
        if (IsDateFormat(id, code == codes.end() ? QString() : code->second))
            m_dateStyles.insert(index);
        ++index;
    });
}

void XlsxWorkbook::ReadSharedStrings()
{
    m_sharedRead = true;
    // Room for the text at once, as the package states it (its markup
    // aside), so that growing never holds two copies.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip.get(), "xl/sharedStrings.xml", 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        m_shared.reserve(size_t(std::min<zip_uint64_t>(st.size, MaxSharedText)));
    const QString name = QStringLiteral("xl/sharedStrings.xml");
    const QString prefix = PartPrefix(name);
    ReadPart(name, MaxSharedBytes, { "si" }, QStringLiteral("一个共享字符串"),
        [&](const pugi::xml_document& window) { ReadItems(window, m_shared, m_sharedEnds, prefix); });
}
QString XlsxWorkbook::SharedText(size_t index) const
{
    const auto convert = [&] {
        const quint32 from = index == 0 ? 0 : m_sharedEnds[index - 1];
        return ItemText(std::string_view(m_shared).substr(from, m_sharedEnds[index] - from));
    };
    // The first million strings are turned into text once, and their cells
    // share it; a list repeats its names and codes.
    if (index >= MaxSharedTexts)
        return convert();
    if (m_sharedTexts.empty())
        m_sharedTexts.resize(std::min(m_sharedEnds.size(), MaxSharedTexts));
    QString& text = m_sharedTexts[index];
    if (text.isNull())
        text = convert();
    return text;
}

SheetCell XlsxWorkbook::Cell(char type, int style, std::string_view value) const
{
    using Kind = SheetCell::Kind;
    SheetCell cell;
    const auto text = [&](Kind kind, QString t) {
        cell.kind = t.isEmpty() ? Kind::Empty : kind;
        cell.text = std::move(t);
    };
    if (type == 's') {
        size_t index = 0;
        bool digits = !value.empty() && value.size() <= 9;
        for (const char c : value) {
            digits = digits && c >= '0' && c <= '9';
            index = index * 10 + size_t(c - '0');
        }
        if (!digits || index >= m_sharedEnds.size())
            Refuse(QStringLiteral("单元格引用了不存在的共享字符串"));
        text(Kind::Text, SharedText(index));
    } else if (type == 'i' || type == 'f') {
        text(Kind::Text, ItemText(value));
    } else if (type == 'e') {
        text(Kind::Error, Utf8(value));
    } else if (type == 'b') {
        if (!value.empty())
            text(Kind::Text, value == "0" ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
    } else if (type == 'd') {
        // An ISO 8601 date or time of day, as written (its offset from UTC aside).
        const QDateTime at = QDateTime::fromString(Utf8(value), Qt::ISODateWithMs);
        if (at.isValid()) {
            const QDateTime local(at.date(), at.time());
            cell = { Kind::Date, DateText(local), Variant::oleDateFromDateTime(local) };
        } else {
            text(Kind::Text, Utf8(value));
        }
    } else if (!value.empty()) {
        bool ok = false;
        const double number = QByteArray::fromRawData(value.data(), qsizetype(value.size())).toDouble(&ok);
        if (!ok) {
            text(Kind::Text, Utf8(value));
        } else if (m_dateStyles.count(style)) {
            // The serial's day 0 is 1904-01-01 in the 1904 system; in the
            // 1900 system serials below 61 count the phantom 1900-02-29.
            const double ole = m_date1904 ? number + 1462 : number < 61 ? number + 1 : number;
            const QDateTime at = Variant::dateTimeFromOleDate(ole);
            cell = at.isValid() ? SheetCell { Kind::Date, DateText(at), ole }
                                : SheetCell { Kind::Number, NumberText(number, value), number };
        } else {
            cell = { Kind::Number, NumberText(number, value), number };
        }
    }
    return cell;
}

void XlsxWorkbook::ReadSheet(int index, SheetSink& sink)
{
    if (index < 0 || index >= m_sheetParts.size())
        Refuse(QStringLiteral("没有第 %1 个工作表").arg(index + 1));
    if (!m_sharedRead)
        ReadSharedStrings();
    XlsxSheetWalk walk;
    walk.book = this;
    walk.sink = &sink;
    walk.prefix = PartPrefix(m_sheetParts[index]);
    if (!ReadPart(m_sheetParts[index], MaxSheetBytes, { "row", "mergeCell" }, QStringLiteral("一行"),
            [&](const pugi::xml_document& window) { walk.Walk(window); }))
        Refuse(QStringLiteral("缺少工作表 %1").arg(m_sheetParts[index]));
}
