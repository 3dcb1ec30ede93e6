// The XLSX form of the list export: libxlsxwriter, with the rules that
// spreadsheet programs read a sheet by.

#include "framework/io/ListExport.h"
#include "framework/io/ShownRows.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Decimal.h"
#include "platform/core/Errors.h"
#include "platform/core/QuietErrorOutput.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <memory>

namespace {

// Integers up to 2^53 are exact in a spreadsheet's number; beyond, a number
// cell would round them.
constexpr qint64 ExactIntegers = qint64(1) << 53;

// OLE dates and spreadsheet serials count days alike from 1900-03-01 on;
// before it the spreadsheet counts a 29 February 1900 that never was, and
// its first day is 1900-01-01 (OLE date 2).
constexpr double OleFirstSerialDay = 2;
constexpr double OleMarch1900 = 61;

bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The format reads "_xHHHH_" in a text as the character HHHH; a text that
// holds those seven characters itself has its "_" written as "_x005F_".
QByteArray SheetText(const QString& text)
{
    qsizetype at = text.indexOf(QStringLiteral("_x"));
    if (at < 0)
        return text.toUtf8();
    QString escaped;
    qsizetype done = 0;
    for (; at >= 0; at = text.indexOf(QStringLiteral("_x"), at + 1)) {
        if (at + 7 > text.size() || text[at + 6] != u'_' || !IsHexDigit(text[at + 2])
            || !IsHexDigit(text[at + 3]) || !IsHexDigit(text[at + 4]) || !IsHexDigit(text[at + 5]))
            continue;
        escaped += QStringView(text).mid(done, at - done);
        escaped += QStringLiteral("_x005F");
        done = at;
    }
    escaped += QStringView(text).mid(done);
    return escaped.toUtf8();
}

// A sheet name holds at most 31 characters, none of []:*?/\, and neither
// begins nor ends with an apostrophe.
QString SheetName(const QString& name)
{
    QString cleaned;
    for (QChar c : name) {
        if (!QStringLiteral("[]:*?/\\").contains(c))
            cleaned += c;
    }
    const auto trim = [](QString text) {
        while (!text.isEmpty() && (text.front().isSpace() || text.front() == u'\''))
            text.remove(0, 1);
        while (!text.isEmpty() && (text.back().isSpace() || text.back() == u'\''))
            text.chop(1);
        return text;
    };
    cleaned = trim(trim(cleaned).left(31));
    return cleaned.isEmpty() ? QStringLiteral("Sheet1") : cleaned;
}

// The width of an A4 page standing upright, less the sheet's side margins
// (0.7 inch each), in the grid's pixels (96 an inch): wider columns print
// on a page lying on its side.
constexpr int PortraitPixels = int((210 / 25.4 - 2 * 0.7) * 96);
constexpr uint8_t PaperA4 = 9;

// The heading's row above the title row, as the print has it; our import
// finds the title row below it.
constexpr lxw_row_t HeadingRow = 0;
constexpr lxw_row_t TitleRow = 1;

// Printed as the list prints: the heading above the title row on every
// page, the page numbers below, as wide as the page. The title row is the
// sheet's second, below the heading's row.
void SetUpPrinting(lxw_worksheet* sheet, const QString& heading, int tableWidth)
{
    worksheet_set_paper(sheet, PaperA4);
    if (tableWidth > PortraitPixels)
        worksheet_set_landscape(sheet);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, TitleRow, TitleRow);
    // "&" starts a code in a header; a header holds at most 255 characters.
    QString text = heading.left(200);
    text.replace(u'&', QStringLiteral("&&"));
    worksheet_set_header(sheet, (QStringLiteral("&C&\"-,Bold\"&14") + text).toUtf8().constData());
    worksheet_set_footer(sheet, QStringLiteral("&C第 &P 页 / 共 &N 页").toUtf8().constData());
}

struct FreeWorkbook
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

// The workbook's cell formats, made once.
struct Formats
{
    explicit Formats(lxw_workbook* workbook)
    {
        const auto make = [workbook](const char* numberFormat) {
            lxw_format* format = workbook_add_format(workbook);
            format_set_num_format(format, numberFormat);
            return format;
        };
        heading = workbook_add_format(workbook);
        format_set_bold(heading);
        format_set_font_size(heading, 14);
        format_set_align(heading, LXW_ALIGN_CENTER);
        format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
        title = workbook_add_format(workbook);
        format_set_bold(title);
        text = make("@");
        date = make("yyyy-mm-dd");
        dateTime = make("yyyy-mm-dd hh:mm:ss");
        for (size_t scale = 1; scale < decimals.size(); ++scale)
            decimals[scale] = make(("0." + QByteArray(qsizetype(scale), '0')).constData());
    }

    lxw_format* heading;
    lxw_format* title;
    lxw_format* text;
    lxw_format* date;
    lxw_format* dateTime;
    // By the decimals of a fixed-decimal value; none for whole numbers.
    std::array<lxw_format*, Decimal::maxScale + 1> decimals {};
};

// A failed call of libxlsxwriter: the system's error where there is one.
[[noreturn]] void XlsxFailed(lxw_error error, int code)
{
    if (code != 0)
        throw EOSError::fromCode(code);
    throw QlError(QStringLiteral("无法生成 Excel 工作簿（%1）").arg(QString::fromUtf8(lxw_strerror(error))));
}

} // namespace

bool TListExport::WriteXlsx(const QString& path) const
{
    // Rows are written in order and each goes to disk as it is done, so that
    // a long list takes no more memory than a short one. Those rows wait in
    // a file beside the target, on the disk the user chose, not in /tmp.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(folder.constData());
    // libxlsxwriter reports its failures in English on the error output; the
    // user gets them in Chinese from here.
    std::unique_ptr<lxw_workbook, FreeWorkbook> workbook;
    lxw_worksheet* sheet = nullptr;
    {
        const QuietErrorOutput quiet;
        errno = 0;
        workbook.reset(workbook_new_opt(QFile::encodeName(path).constData(), &options));
        if (workbook)
            sheet = workbook_add_worksheet(workbook.get(), SheetName(m_heading).toUtf8().constData());
        if (!sheet)
            XlsxFailed(LXW_ERROR_MEMORY_MALLOC_FAILED, errno);
    }
    const Formats formats(workbook.get());

    const auto& columns = m_rows.Columns();
    int tableWidth = 0;
    for (size_t c = 0; c < columns.size(); ++c) {
        tableWidth += columns[c].width;
        const auto kind = columns[c].kind;
        worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(columns[c].width),
            kind == TShownRows::Kind::Text ? formats.text : nullptr);
    }
    // The heading over the columns, as the print has it; a sheet of one
    // column has no range to merge.
    const QByteArray heading = SheetText(m_heading);
    worksheet_set_row_pixels(sheet, HeadingRow, 30, nullptr);
    if (columns.size() > 1)
        worksheet_merge_range(sheet, HeadingRow, 0, HeadingRow, lxw_col_t(columns.size() - 1),
            heading.constData(), formats.heading);
    else
        worksheet_write_string(sheet, HeadingRow, 0, heading.constData(), formats.heading);
    for (size_t c = 0; c < columns.size(); ++c)
        worksheet_write_string(
            sheet, TitleRow, lxw_col_t(c), SheetText(columns[c].title).constData(), formats.title);
    worksheet_freeze_panes(sheet, TitleRow + 1, 0);
    SetUpPrinting(sheet, m_heading, tableWidth);

    WaitJob job(QStringLiteral("正在导出..."), m_rows.RowCount());
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        if (!job.step(row))
            return false;
        const auto at = lxw_row_t(TitleRow + 1 + row);
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto col = lxw_col_t(c);
            const auto writeText = [&] {
                const QString cell = m_rows.Text(row, int(c));
                if (!cell.isEmpty())
                    worksheet_write_string(sheet, at, col, SheetText(cell).constData(), formats.text);
            };
            if (columns[c].kind == TShownRows::Kind::Text) {
                writeText();
                continue;
            }
            const Variant value = m_rows.Value(row, int(c));
            if (value.isNullOrEmpty())
                continue;
            if (columns[c].kind == TShownRows::Kind::Number) {
                if (value.type() == Variant::Type::Decimal) {
                    const Decimal number = value.toDecimal();
                    if (number.units() > ExactIntegers || number.units() < -ExactIntegers)
                        writeText();
                    else
                        worksheet_write_number(
                            sheet, at, col, number.toDouble(), formats.decimals[size_t(number.scale())]);
                } else if (value.type() == Variant::Type::Int
                    && (value.toInt() > ExactIntegers || value.toInt() < -ExactIntegers)) {
                    writeText();
                } else {
                    worksheet_write_number(sheet, at, col, value.toDouble(), nullptr);
                }
                continue;
            }
            const double ole = value.toOleDate();
            if (ole < OleFirstSerialDay) {
                writeText();
                continue;
            }
            // A date with no time of day shows as a date, as in the grid.
            const bool midnight = ole == std::floor(ole);
            worksheet_write_number(sheet, at, col, ole < OleMarch1900 ? ole - 1 : ole,
                columns[c].kind == TShownRows::Kind::Date || midnight ? formats.date : formats.dateTime);
        }
    }
    job.finish();
    const QuietErrorOutput quiet;
    errno = 0;
    const lxw_error error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR)
        XlsxFailed(error, errno);
    return true;
}
