/*
 * Builds the audit log window in code and fills its grid from the service. Query turns the filter
 * widgets into a LogFilter, and the XML that comes back becomes the record set of m_log, which
 * feeds the grid through a data source. The notice line and the state of btnExport are then set
 * from the grid's row count, and the export reads that same grid. The constructor ends with a
 * first Query, which uses the filters, the notice, the grid and btnExport, so these must all be
 * made before it.
 */
#include "host/app/HostAuditLogDialog.h"

#include "framework/io/FileChoice.h"
#include "framework/io/ListExport.h"
#include "framework/io/ShownRows.h"
#include "host/service/ServiceStorage.h"
#include "host/service/StoredBusinessService.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordsetXml.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

namespace {

const QString LogTitle = QStringLiteral("操作日志");

// The owner becomes the Qt parent and so deletes the box. Top and height are fixed here so that
// the filters stand in one row; the caller gives only the left edge.
QDateEdit* DateBox(QWidget* owner, const char* name, int left, const QDate& date)
{
    auto* box = new QDateEdit(date, owner);
    box->setObjectName(QLatin1String(name));
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setCalendarPopup(true);
    box->setGeometry(left, 12, 110, 24);
    return box;
}

TLabel* Prompt(QWidget* owner, const QString& text, int left)
{
    auto* label = new TLabel(owner);
    label->SetCaption(text);
    label->SetBounds(left, 16, 40, 18);
    return label;
}

} // namespace

HostAuditLogDialog::HostAuditLogDialog(StoredBusinessService& service, QWidget* owner)
    : TForm(owner), m_service(service), m_log(new TADODataSet(this))
{
    setObjectName(QStringLiteral("HostAuditLogDialog"));
    SetCaption(LogTitle);
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(900);
    SetClientHeight(480);

    // The first query runs from 30 days back up to today: opened on 31 March, it starts at 1
    // March.
    const QDate today = QDate::currentDate();
    Prompt(this, QStringLiteral("从"), 16);
    dtFrom = DateBox(this, "dtFrom", 36, today.addDays(-30));
    Prompt(this, QStringLiteral("到"), 154);
    dtTo = DateBox(this, "dtTo", 174, today);
    Prompt(this, QStringLiteral("操作人"), 296);
    edtUser = new TEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));
    edtUser->SetBounds(340, 12, 110, 24);
    Prompt(this, QStringLiteral("操作"), 462);
    cbAction = new QComboBox(this);
    cbAction->setObjectName(QStringLiteral("cbAction"));
    cbAction->setEditable(true);
    // Without NoInsert, Enter in the editable box would add the typed text to the list as well as
    // run the query.
    cbAction->setInsertPolicy(QComboBox::NoInsert);
    // The empty first entry becomes the current one, so the query at opening sends an empty
    // action.
    cbAction->addItems({ QString(), QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
        QStringLiteral("新增操作员"), QStringLiteral("修改权限"), QStringLiteral("停用操作员"),
        QStringLiteral("启用操作员"), QStringLiteral("重设密码"), QStringLiteral("设置密码"),
        QStringLiteral("修改密码") });
    cbAction->setGeometry(496, 12, 110, 24);
    btnQuery = new TBitBtn(this);
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    btnQuery->SetBounds(620, 10, 80, 28);
    btnQuery->SetCaption(QStringLiteral("查询(&Q)"));
    btnQuery->OnClick = TNotifyEvent::of<&HostAuditLogDialog::QueryClick>(this);

    // Enter in a filter runs the query, as 查询 does.
    connect(edtUser, &QLineEdit::returnPressed, this, &HostAuditLogDialog::Query);
    // lineEdit() is null until setEditable(true) has run, so this connection has to come after it.
    connect(cbAction->lineEdit(), &QLineEdit::returnPressed, this, &HostAuditLogDialog::Query);

    lblNotice = new TLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->SetAutoSize(false);
    lblNotice->SetBounds(16, 44, 868, 18);

    // The grid is tied to m_log once. Query later swaps only the record set inside m_log, so the
    // columns and the data source stay as they are.
    auto* source = new TDataSource(this);
    source->setDataSet(m_log);
    grdLog = new TDBGridEh(this);
    grdLog->setObjectName(QStringLiteral("grdLog"));
    grdLog->SetBounds(16, 66, 868, 366);
    grdLog->SetReadOnly(true);
    grdLog->SetDataSource(source);
    const struct
    {
        const char* field;
        const char* title;
        int width;
    } columns[] = { { "vc_sj", "时间", 140 }, { "vc_yh", "操作人", 80 }, { "vc_jsj", "计算机", 100 },
        { "vc_dz", "操作", 80 }, { "vc_dx", "对象", 150 }, { "vc_jz", "修改前", 150 },
        { "vc_xz", "修改后", 150 } };
    // The widths add up to 850 of the grid's 868 pixels, so a wider or further column soon needs a
    // horizontal scroll. The titles are UTF-8 literals and need fromUtf8; the field names are
    // plain ASCII.
    for (const auto& c : columns) {
        TColumnEh* column = grdLog->Columns()->Add();
        column->SetFieldName(QLatin1String(c.field));
        column->Title().SetCaption(QString::fromUtf8(c.title));
        column->SetWidth(c.width);
    }

    btnExport = new TBitBtn(this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnExport->SetBounds(700, 442, 88, 28);
    btnExport->SetCaption(QStringLiteral("导出(&E)..."));
    btnExport->SetHint(TListExport::HelpText());
    btnExport->OnClick = TNotifyEvent::of<&HostAuditLogDialog::ExportClick>(this);
    btnClose = new TBitBtn(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->SetBounds(796, 442, 88, 28);
    btnClose->SetCaption(QStringLiteral("关闭"));
    btnClose->SetModalResult(mrCancel);
    btnClose->SetCancel(true);

    Query();
}

// The dates go out as ISO text such as 2024-03-01. Person and action are trimmed, so a filter of
// blanks alone is sent as an empty one.
void HostAuditLogDialog::Query()
{
    LogFilter filter;
    filter.from = dtFrom->date().toString(Qt::ISODate);
    filter.to = dtTo->date().toString(Qt::ISODate);
    filter.user = edtUser->Text().trimmed();
    filter.action = cbAction->currentText().trimmed();
    QByteArray result;
    QString error;
    // Any result other than 0 is a failure. The old rows are dropped then, so that the grid does
    // not show rows of an earlier query beside the error text.
    if (m_service.auditLog(filter, result, error) != 0) {
        m_log->setRecordset(nullptr);
        lblNotice->SetCaption(error);
    } else {
        m_log->setRecordset(RecordsetXml::read(result));
        lblNotice->SetCaption(QStringLiteral("共 %1 条").arg(RowCount()));
    }
    // Set after both branches, since a failed query changes the rows too.
    btnExport->SetEnabled(RowCount() > 0);
}

// Counts through TShownRows, the same view of the grid that ExportClick writes, so the number in
// the notice and the rows in the file come from one source.
int HostAuditLogDialog::RowCount() const
{
    return TShownRows(grdLog).RowCount();
}

void HostAuditLogDialog::QueryClick(QObject*)
{
    Query();
}

void HostAuditLogDialog::ExportClick(QObject*)
{
    FileChoice choice;
    choice.caption = QStringLiteral("导出操作日志");
    choice.filters = QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)");
    choice.suggested = QStringLiteral("操作日志.xlsx");
    choice.list = QStringLiteral("AuditLog");
    const QString path = ChooseFile(choice);
    if (path.isEmpty())
        return;
    const TShownRows rows(grdLog);
    // The format is taken from the path alone, so the ending of the file name decides it and not
    // the filter picked in the file dialog. When Write returns false no message follows; a QlError
    // is shown in a box and the window stays usable.
    TListExport file(rows, LogTitle);
    try {
        if (file.Write(path, TListExport::FormatOf(path)))
            Application()->MessageBox(file.Outcome(path), LogTitle, MB_OK | MB_ICONASTERISK);
    } catch (const QlError& error) {
        Application()->MessageBox(error.message(), LogTitle, MB_OK | MB_ICONHAND);
    }
}
