#include "framework/io/ListExport.h"

#include "framework/io/ShownRows.h"
#include "module/host/Qlwaitform.h"
#include "platform/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QString ExportText = QStringLiteral("正在导出...");

// A sheet name holds at most 31 characters and none of []:*?/\.
QString SheetName(const QString& name)
{
    QString cleaned;
    for (QChar c : name) {
        if (!QStringLiteral("[]:*?/\\").contains(c))
            cleaned += c;
    }
    cleaned = cleaned.trimmed().left(31);
    return cleaned.isEmpty() ? QStringLiteral("Sheet1") : cleaned;
}

// Quotes a field when it holds a quote, a comma or a line break.
void AppendCsvField(QByteArray& line, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (!bytes.contains('"') && !bytes.contains(',') && !bytes.contains('\n') && !bytes.contains('\r')) {
        line += bytes;
        return;
    }
    line += '"';
    for (char c : bytes) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += '"';
}

struct FreeWorkbook
{
    void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};

[[noreturn]] void WriteFailed(const QString& path, const QString& reason)
{
    throw QlError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

TListExport::Format TListExport::FormatOf(const QString& path)
{
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? Format::Csv : Format::Xlsx;
}

TListExport::TListExport(const TShownRows& rows, QString sheetName)
    : m_rows(rows), m_sheetName(SheetName(sheetName))
{
}

bool TListExport::Write(const QString& path, Format format) const
{
    const QFileInfo target(path);
    // The temporary file lies beside the target, so that the rename that
    // puts it in place stays on one file system and is one step.
    QTemporaryFile temporary(
        target.absolutePath() + u'/' + u'.' + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        throw QlError(QStringLiteral("无法在 %1 中写入文件：%2")
                          .arg(QDir::toNativeSeparators(target.absolutePath()), temporary.errorString()));
    temporary.close();
    const bool written = format == Format::Csv ? WriteCsv(temporary.fileName(), path)
                                               : WriteXlsx(temporary.fileName(), path);
    if (!written)
        return false;
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData())
        != 0)
        WriteFailed(path, QString::fromLocal8Bit(std::strerror(errno)));
    temporary.setAutoRemove(false);
    return true;
}

bool TListExport::WriteXlsx(const QString& temporary, const QString& target) const
{
    // Rows are written in order and each goes to disk as it is done, so that
    // a long list takes no more memory than a short one.
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, FreeWorkbook> workbook(
        workbook_new_opt(QFile::encodeName(temporary).constData(), &options));
    if (!workbook)
        WriteFailed(target, QStringLiteral("无法建立 Excel 工作簿"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), m_sheetName.toUtf8().constData());
    lxw_format* title = workbook_add_format(workbook.get());
    format_set_bold(title);
    lxw_format* text = workbook_add_format(workbook.get());
    format_set_num_format(text, "@");
    lxw_format* date = workbook_add_format(workbook.get());
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format* dateTime = workbook_add_format(workbook.get());
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");

    const auto& columns = m_rows.Columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        const auto kind = columns[c].kind;
        worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c), uint32_t(columns[c].width),
            kind == TShownRows::Kind::Text ? text : nullptr);
        worksheet_write_string(sheet, 0, lxw_col_t(c), columns[c].title.toUtf8().constData(), title);
    }
    worksheet_freeze_panes(sheet, 1, 0);

    WaitJob job(ExportText, m_rows.RowCount());
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        if (!job.step(row))
            return false;
        const auto at = lxw_row_t(row + 1);
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto col = lxw_col_t(c);
            switch (columns[c].kind) {
            case TShownRows::Kind::Text: {
                const QString cell = m_rows.Text(row, int(c));
                if (!cell.isEmpty())
                    worksheet_write_string(sheet, at, col, cell.toUtf8().constData(), text);
                break;
            }
            case TShownRows::Kind::Number:
            case TShownRows::Kind::Date:
            case TShownRows::Kind::DateTime: {
                const Variant value = m_rows.Value(row, int(c));
                if (value.isNullOrEmpty())
                    break;
                const bool isDate = columns[c].kind != TShownRows::Kind::Number;
                const double number = isDate ? value.toOleDate() : value.toDouble();
                worksheet_write_number(sheet, at, col, number,
                    !isDate ? nullptr : (columns[c].kind == TShownRows::Kind::Date ? date : dateTime));
                break;
            }
            }
        }
    }
    job.finish();
    const lxw_error error = workbook_close(workbook.release());
    if (error != LXW_NO_ERROR)
        WriteFailed(target, QString::fromUtf8(lxw_strerror(error)));
    return true;
}

bool TListExport::WriteCsv(const QString& temporary, const QString& target) const
{
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        WriteFailed(target, file.errorString());
    QByteArray line("\xEF\xBB\xBF");
    const auto writeOut = [&] {
        if (file.write(line) != line.size())
            WriteFailed(target, file.errorString());
        line.clear();
    };
    const auto& columns = m_rows.Columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0)
            line += ',';
        AppendCsvField(line, columns[c].title);
    }
    line += "\r\n";
    WaitJob job(ExportText, m_rows.RowCount());
    for (int row = 0; row < m_rows.RowCount(); ++row) {
        if (!job.step(row))
            return false;
        for (size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += ',';
            AppendCsvField(line, m_rows.Text(row, int(c)));
        }
        line += "\r\n";
        if (line.size() > (1 << 16))
            writeOut();
    }
    job.finish();
    writeOut();
    if (!file.flush())
        WriteFailed(target, file.errorString());
    return true;
}
