/*
 * Drives an export whose two formats are written by WriteXlsx and WriteCsv. Write clears old
 * temporary files, lets the chosen writer fill a temporary path through writeFileSafelyThrough,
 * and turns system errors into a message for the user. WriteCsv counts the texts it protects in
 * m_protectedTexts, which Outcome reads afterwards, so Outcome belongs after a Write that returned
 * true.
 */
#include "framework/io/ListExport.h"

#include "framework/io/ShownRows.h"
#include "platform/core/Errors.h"
#include "platform/core/SafeFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

// Why a file could not be written, in words a user acts on.
QString ReasonOf(const EOSError& error)
{
    // These codes arrive only if the writers raise EOSError with the system's own errno; other
    // codes keep the error's own message.
    switch (error.code()) {
    case ENOSPC:
        return QStringLiteral("磁盘空间不足。请腾出空间，或换一个位置导出。");
    case EDQUOT:
        return QStringLiteral("超出了您在该磁盘上的配额。请腾出空间，或换一个位置导出。");
    case EFBIG:
        return QStringLiteral("文件超出了该磁盘允许的大小。请换一个位置导出。");
    case EROFS:
        return QStringLiteral("该位置只能读取，不能写入。请换一个位置导出。");
    case EACCES:
    case EPERM:
        return QStringLiteral("您没有在该文件夹中写入文件的权限。请换一个位置导出。");
    case ENOENT:
        return QStringLiteral("文件夹不存在。");
    default:
        return error.message();
    }
}

} // namespace

TListExport::Format TListExport::FormatOf(const QString& path)
{
    // The case is ignored, so "list.CSV" is CSV, while a name without an extension becomes XLSX.
    return path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive) ? Format::Csv : Format::Xlsx;
}

QString TListExport::HelpText()
{
    return QStringLiteral(
        "导出列表所示的行到 Excel 工作簿（.xlsx）或 CSV 文件（.csv，UTF-8 编码）。CSV 中以 =、+、-、@、"
        "制表符或回车开头的文字前加一个单引号（'），以免电子表格程序把它当作公式执行；"
        "本程序导入 CSV 时去掉这个单引号。");
}

// Only a reference to the rows is kept: they must outlive this object.
TListExport::TListExport(const TShownRows& rows, QString heading)
    : m_rows(rows), m_heading(std::move(heading))
{
}

bool TListExport::Write(const QString& path, Format format)
{
    // Starts from zero so that a second export, or an XLSX one after a CSV, does not report the
    // earlier count.
    m_protectedTexts = 0;
    try {
        // An export's file name changes with the date: the temporary files
        // that killed exports left in the folder go by the folder.
        removeStaleTempFilesIn(QFileInfo(path).absolutePath());
        // A writer's false means the user cancelled, and it is passed on as the result rather than
        // raised.
        return writeFileSafelyThrough(path, [&](const QString& temporary) {
            return format == Format::Csv ? WriteCsv(temporary) : WriteXlsx(temporary);
        });
    } catch (const EOSError& error) {
        throw QlError(
            QStringLiteral("无法写入文件 %1：%2").arg(QDir::toNativeSeparators(path), ReasonOf(error)));
    }
}

QString TListExport::Outcome(const QString& path) const
{
    // The count is taken from the rows now, not stored by Write, so they must not change in
    // between.
    QString text = QStringLiteral("已导出 %1 条记录到 %2。")
                       .arg(m_rows.RowCount())
                       .arg(QDir::toNativeSeparators(path));
    if (m_protectedTexts > 0)
        text += QStringLiteral("\n其中 %1 处以 =、+、-、@、制表符或回车开头的文字前加了单引号（'），"
                               "以免电子表格程序把它当作公式执行。")
                    .arg(m_protectedTexts);
    return text;
}
