#pragma once

#include "platform/widgets/Form.h"

class QComboBox;
class QDateEdit;
class StoredBusinessService;
class TADODataSet;
class TBitBtn;
class TDBGridEh;
class TEdit;
class TLabel;

// 操作日志: the changes made through the service, newest first, for a range
// of days and, when given, one person and one action. The rows shown go to
// an XLSX or CSV file through the list export. A refusal (only an
// administrator reads the log on a server) is shown in the window.
class HostAuditLogDialog : public TForm
{
    Q_OBJECT
public:
    explicit HostAuditLogDialog(StoredBusinessService& service, QWidget* owner = nullptr);

    // Reads the log again with the filters as they stand.
    void Query();
    // The rows shown now.
    int RowCount() const;

    QDateEdit* dtFrom;
    QDateEdit* dtTo;
    TEdit* edtUser;
    // The actions the log writes to choose from; another may be typed.
    QComboBox* cbAction;
    TBitBtn* btnQuery;
    TLabel* lblNotice;
    TDBGridEh* grdLog;
    TBitBtn* btnExport;
    TBitBtn* btnClose;

private:
    void QueryClick(QObject* sender);
    void ExportClick(QObject* sender);

    StoredBusinessService& m_service;
    TADODataSet* m_log;
};
