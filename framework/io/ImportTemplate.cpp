/*
 * Builds an import template workbook and puts it at the path the caller names. Write lets
 * libxlsxwriter create the file in a temporary folder, then reads the finished bytes back and
 * hands them to writeFileSafely. The target is therefore not touched until the workbook is
 * complete. The failures Write checks for itself leave through WriteFailed, which names the target
 * and not the temporary file.
 */
#include "framework/io/ImportTemplate.h"

#include "platform/core/Errors.h"
#include "platform/core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

namespace {

// Far more than a title row, an example and notes take.
constexpr qint64 MaxTemplateBytes = 16 << 20;

[[noreturn]] void WriteFailed(const QString& path, const QString& reason)
{
    throw QlError(QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace

TImportTemplate::TImportTemplate(QString sheetName, QStringList titles, QStringList example, QString notes)
    : m_sheetName(std::move(sheetName))
    , m_titles(std::move(titles))
    , m_example(std::move(example))
    , m_notes(std::move(notes))
{
}

void TImportTemplate::Write(const QString& path) const
{
    // Removed with its contents when Write returns or throws.
    QTemporaryDir folder;
    if (!folder.isValid())
        WriteFailed(path, folder.errorString());
    const QString made = folder.filePath(QStringLiteral("template.xlsx"));
    lxw_workbook* workbook = workbook_new(QFile::encodeName(made).constData());
    if (!workbook)
        WriteFailed(path, QStringLiteral("无法建立工作簿"));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, m_sheetName.toUtf8().constData());
    lxw_worksheet* notes = workbook_add_worksheet(workbook, "导入说明");
    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    lxw_format* text = workbook_add_format(workbook);
    // "@" is the text number format: a code typed as 007 stays 007 instead of becoming 7.
    format_set_num_format(text, "@");
    for (qsizetype c = 0; c < m_titles.size(); ++c) {
        const auto column = lxw_col_t(c);
        // The column's format reaches the empty cells below the example too, which are the ones
        // the user fills in.
        worksheet_set_column(sheet, column, column, 16, text);
        worksheet_write_string(sheet, 0, column, m_titles[c].toUtf8().constData(), title);
        // value() gives an empty string when the example has fewer entries than there are titles.
        worksheet_write_string(sheet, 1, column, m_example.value(c).toUtf8().constData(), text);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_column(notes, 0, 0, 100, nullptr);
    QStringList lines = m_notes.split(u'\n');
    // Notes ending in a line break would otherwise add blank rows: "a\nb\n" splits into three
    // parts and leaves two rows.
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (qsizetype r = 0; r < lines.size(); ++r)
        worksheet_write_string(notes, lxw_row_t(r), 0, lines[r].toUtf8().constData(), nullptr);
    // Closing is what writes the file, and it frees the workbook even on failure, so the pointers
    // into it are dead from here on.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR)
        WriteFailed(path, QStringLiteral("无法写出工作簿（%1）").arg(QString::fromUtf8(lxw_strerror(error))));
    try {
        writeFileSafely(path, readRegularFile(made, MaxTemplateBytes));
    } catch (const EOSError& e) {
        WriteFailed(path, e.systemMessage());
    }
}
