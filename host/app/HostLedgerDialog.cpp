/*
 * Builds a modal window in code, takes a name and a file or server from it, and hands them to the
 * HostLedgers it was given. The kind box decides which fields are enabled and which of them are
 * read. 确定 and Enter both end in Confirm, which turns the fields into one setting string and lets
 * HostLedgers::add judge it. The window closes with mrOk only when add answers nothing, so by then
 * the ledger is already saved and selected.
 */
#include "host/app/HostLedgerDialog.h"

#include "host/app/HostLedgers.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CustomComboBox.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

namespace {

// A label for `edit` at the left of its row.
TLabel* labelFor(QWidget* form, const char* name, const QString& caption, QWidget* edit, int top)
{
    auto* label = new TLabel(form);
    label->setObjectName(QLatin1String(name));
    // Five pixels down centres the 14-pixel label on a 24-pixel edit: (24 - 14) / 2 = 5.
    label->SetBounds(24, top + 5, 84, 14);
    label->SetCaption(caption);
    // The buddy makes the & letter of the caption (Alt+N for the name) move the focus to the edit,
    // so the edit has to exist before its label.
    label->setBuddy(edit);
    return label;
}

} // namespace

// The ledgers are held by reference and must outlive the window.
HostLedgerDialog::HostLedgerDialog(HostLedgers& ledgers, QWidget* owner) : TForm(owner), m_ledgers(ledgers)
{
    setObjectName(QStringLiteral("HostLedgerDialog"));
    SetCaption(QStringLiteral("添加账套"));
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetClientWidth(400);
    SetClientHeight(262);

    edName = new TEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->SetBounds(116, 20, 260, 24);
    edName->SetTabOrder(0);
    lblName = labelFor(this, "lblName", QStringLiteral("名称(&N)："), edName, 20);

    cbbKind = new TComboBox(this);
    cbbKind->setObjectName(QStringLiteral("cbbKind"));
    cbbKind->SetStyle(csDropDownList);
    cbbKind->SetBounds(116, 54, 260, 24);
    cbbKind->SetTabOrder(1);
    cbbKind->Items().Add(QStringLiteral("本机文件"));
    cbbKind->Items().Add(QStringLiteral("服务器"));
    // File is 0 and Server 1, so the two items above must stay in the order of the enum:
    // KindChanged and Confirm compare the index with it.
    cbbKind->SetItemIndex(File);
    lblKind = labelFor(this, "lblKind", QStringLiteral("类型(&T)："), cbbKind, 54);

    edFile = new TEdit(this);
    edFile->setObjectName(QStringLiteral("edFile"));
    // Narrower than the other edits to leave room for the button: 116 + 176 = 292, a gap of 8,
    // then 300 + 76 = 376, where the 260-pixel edits end too.
    edFile->SetBounds(116, 88, 176, 24);
    edFile->SetTabOrder(2);
    lblFile = labelFor(this, "lblFile", QStringLiteral("文件(&F)："), edFile, 88);

    btnBrowse = new TBitBtn(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->SetBounds(300, 86, 76, 28);
    btnBrowse->SetCaption(QStringLiteral("浏览(&B)…"));
    btnBrowse->SetTabOrder(3);
    btnBrowse->OnClick = TNotifyEvent::of<&HostLedgerDialog::BtnBrowseClick>(this);

    edAddress = new TEdit(this);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    edAddress->SetBounds(116, 122, 260, 24);
    edAddress->SetTabOrder(4);
    edAddress->setPlaceholderText(QStringLiteral("如 db1.office 或 192.168.1.10:5433"));
    lblAddress = labelFor(this, "lblAddress", QStringLiteral("服务器(&S)："), edAddress, 122);

    edDatabase = new TEdit(this);
    edDatabase->setObjectName(QStringLiteral("edDatabase"));
    edDatabase->SetBounds(116, 156, 260, 24);
    edDatabase->SetTabOrder(5);
    lblDatabase = labelFor(this, "lblDatabase", QStringLiteral("数据库(&D)："), edDatabase, 156);

    lblMessage = new TLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->SetAutoSize(false);
    lblMessage->SetWordWrap(true);
    lblMessage->SetBounds(24, 188, 352, 30);
    QPalette red = lblMessage->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblMessage->setPalette(red);

    btnOk = new TBitBtn(this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetBounds(204, 222, 80, 28);
    btnOk->SetCaption(QStringLiteral("确定"));
    btnOk->SetTabOrder(6);
    // No modal result is set here, unlike 取消: Confirm decides whether the window may close.
    btnOk->OnClick = TNotifyEvent::of<&HostLedgerDialog::BtnOkClick>(this);

    btnCancel = new TBitBtn(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->SetBounds(296, 222, 80, 28);
    btnCancel->SetCaption(QStringLiteral("取消"));
    btnCancel->SetTabOrder(7);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetCancel(true);

    connect(cbbKind, &QComboBox::currentIndexChanged, this, &HostLedgerDialog::KindChanged);
    // The index was set before the signal was connected, so the first enabling is done by hand.
    KindChanged();
}

// The fields of the other kind are only disabled and keep their text, so switching there and back
// loses nothing typed. The message is cleared because it may speak of the kind just left.
void HostLedgerDialog::KindChanged()
{
    const bool file = cbbKind->ItemIndex() == File;
    for (QWidget* part :
        { static_cast<QWidget*>(lblFile), static_cast<QWidget*>(edFile), static_cast<QWidget*>(btnBrowse) })
        part->setEnabled(file);
    for (QWidget* part : { static_cast<QWidget*>(lblAddress), static_cast<QWidget*>(edAddress),
             static_cast<QWidget*>(lblDatabase), static_cast<QWidget*>(edDatabase) })
        part->setEnabled(!file);
    lblMessage->SetCaption({});
}

void HostLedgerDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter on the number pad carries KeypadModifier, which is masked out so that both keys count;
    // with Ctrl, Shift or Alt the key goes on to the form.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (focusWidget() == btnCancel)
            btnCancel->Click();
        else if (focusWidget() == btnBrowse)
            btnBrowse->Click();
        else
            Confirm();
        return;
    }
    TForm::keyPressEvent(event);
}

void HostLedgerDialog::BtnBrowseClick(QObject*)
{
    // The file dialog starts in the folder of the path typed so far, or in the home folder when
    // there is none.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择账套文件"),
        edFile->Text().trimmed().isEmpty() ? QDir::homePath()
                                           : QFileInfo(edFile->Text().trimmed()).absolutePath(),
        QStringLiteral("账套文件 (*.db);;所有文件 (*)"));
    // An empty answer means the user cancelled; the path typed before is kept.
    if (!chosen.isEmpty())
        edFile->SetText(QDir::toNativeSeparators(chosen));
}

void HostLedgerDialog::BtnOkClick(QObject*)
{
    Confirm();
}

void HostLedgerDialog::Confirm()
{
    // Stays empty when the file, or the address or database, is missing. HostLedgers::add refuses
    // an empty setting with a message of its own, so that case is not reported here.
    QString setting;
    if (cbbKind->ItemIndex() == File) {
        const QString file = edFile->Text().trimmed();
        if (!file.isEmpty()) {
            // A typing slip must not make a new, empty ledger: only a file
            // that is there is added.
            if (!QFileInfo(file).isFile()) {
                lblMessage->SetCaption(QStringLiteral("找不到文件“%1”。").arg(file));
                edFile->setFocus(Qt::OtherFocusReason);
                return;
            }
            // A relative path would mean another file when the host is next started from another
            // folder, so the absolute one is kept.
            setting = QFileInfo(file).absoluteFilePath();
        }
    } else if (!edAddress->Text().trimmed().isEmpty() && !edDatabase->Text().trimmed().isEmpty()) {
        setting = HostLedgers::serverSetting(edAddress->Text(), edDatabase->Text());
    }
    const QString refused = m_ledgers.add({ edName->Text(), setting });
    if (!refused.isEmpty()) {
        lblMessage->SetCaption(refused);
        return;
    }
    SetModalResult(mrOk);
}
