// The list frame's export and print: the rows as the grid shows them (see
// framework/io).

#include "framework/Base_ListFrame.h"

#include "framework/io/FileChoice.h"
#include "framework/io/ListExport.h"
#include "framework/io/ListPrint.h"
#include "framework/io/ShownRows.h"
#include "module/host/Dllinterface.h"
#include "module/host/Qlwinutils.h"
#include "platform/core/Errors.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QDate>
#include <QFileInfo>

namespace {

constexpr int kInformation = 64;
constexpr int kError = 16;

} // namespace

// metaObject() is virtual, so a derived list that declares Q_OBJECT gives its own class name here;
// renaming that class changes the name that ExportRows hands to the file choice.
QString TBaseListFrame::FileListName() const
{
    return QString::fromLatin1(metaObject()->className());
}

void TBaseListFrame::ExportRows(const QString& heading)
{
    // Must come before the rows are built from the grid, so that they cover the whole list.
    CompleteLoad();
    const TShownRows rows(DBGridEh1);
    FileChoice choice;
    choice.caption = QStringLiteral("导出");
    choice.filters = QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (UTF-8，逗号分隔) (*.csv)");
    choice.suggested = heading + u' ' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))
        + QStringLiteral(".xlsx");
    choice.list = FileListName();
    QString path = ChooseFile(choice);
    if (path.isEmpty())
        return;
    // Runs before FormatOf reads the path: "report" becomes "report.xlsx", while "report.v2"
    // already has the suffix "v2" and stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
    TListExport file(rows, heading);
    try {
        // Cancelling returns false and a failure throws QlError, so only a finished write reaches
        // the outcome message.
        if (!file.Write(path, TListExport::FormatOf(path)))
            return; // cancelled: the file is as it was
    } catch (const QlError& error) {
        qlMsgBox(error.message(), QStringLiteral("导出"), kError);
        return;
    }
    qlMsgBox(file.Outcome(path), QStringLiteral("导出"), kInformation);
}

void TBaseListFrame::PrintRows(const QString& heading)
{
    CompleteLoad();
    const TShownRows rows(DBGridEh1);
    // The temporary printer lives until Preview returns, and rows outlives it.
    TListPrint(rows, heading, GetCurrentUserName(), DBGridEh1->font()).Preview(this);
}
