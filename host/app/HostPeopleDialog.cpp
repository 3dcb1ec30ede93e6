/*
 * Lists the people with their rights and lets an administrator add them, change their rights,
 * disable or enable them and reset their passwords. Each change goes to the service at once, and
 * Reload() then reads the whole list anew, so the table shows what is stored and not what was
 * typed. Row n of the table is entry n of m_people; Selected() relies on this, and UpdateButtons()
 * sets the buttons from its answer. Someone who is not an administrator gets the service's refusal
 * as a notice and has the four command buttons disabled.
 */
#include "host/app/HostPeopleDialog.h"

#include "host/app/HostPasswordDialog.h"
#include "host/app/HostPersonDialog.h"
#include "host/service/StoredBusinessService.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/Label.h"

#include <QHeaderView>
#include <QTableWidget>

namespace {

QString mark(bool on)
{
    return on ? QStringLiteral("√") : QString();
}

// hasPassword has three states: without a value it is not known whether there is a password, which
// must not be shown as 未设置.
QString passwordText(const Person& person)
{
    if (!person.hasPassword)
        return QStringLiteral("未知");
    if (!*person.hasPassword)
        return QStringLiteral("未设置");
    return person.mustChangePassword ? QStringLiteral("已设置（待本人修改）") : QStringLiteral("已设置");
}

} // namespace

HostPeopleDialog::HostPeopleDialog(StoredBusinessService& service, QWidget* owner)
    : TForm(owner), m_service(service)
{
    setObjectName(QStringLiteral("HostPeopleDialog"));
    SetCaption(QStringLiteral("操作员与权限"));
    SetBorderStyle(bsDialog);
    SetPosition(poOwnerFormCenter);
    SetClientWidth(700);
    SetClientHeight(400);

    lblNotice = new TLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->SetAutoSize(false);
    lblNotice->SetWordWrap(true);
    lblNotice->SetBounds(16, 10, 668, 32);

    grdPeople = new QTableWidget(0, ColumnCount, this);
    grdPeople->setObjectName(QStringLiteral("grdPeople"));
    grdPeople->setGeometry(16, 46, 560, 338);
    // These labels must stay in the order of the texts that Reload() puts into each row.
    grdPeople->setHorizontalHeaderLabels({ QStringLiteral("用户代码"), QStringLiteral("姓名"),
        QStringLiteral("查看"), QStringLiteral("新建与编辑"), QStringLiteral("删除"), QStringLiteral("密码"),
        QStringLiteral("状态") });
    grdPeople->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPeople->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPeople->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPeople->verticalHeader()->hide();
    // Tab then leaves the table for the next control instead of going from cell to cell.
    grdPeople->setTabKeyNavigation(false);
    // UpdateButtons() uses the buttons made further down. The table has no rows until Reload() at
    // the end, so no selection can call it before they exist.
    connect(grdPeople, &QTableWidget::itemSelectionChanged, this, &HostPeopleDialog::UpdateButtons);
    connect(grdPeople, &QTableWidget::cellDoubleClicked, this, [this] {
        // A double click counts as the button and is ignored whenever the button is disabled.
        if (btnRights->isEnabled())
            btnRights->Click();
    });

    int top = 46;
    // Places the buttons one below the other, 38 apart: 46, 84, 122 and 160. 关闭 stands apart at
    // 356, so that its lower edge, 384, is level with the table's.
    const auto button = [this, &top](const char* name, const QString& caption) {
        auto* b = new TBitBtn(this);
        b->setObjectName(QLatin1String(name));
        b->SetBounds(592, top, 92, 28);
        b->SetCaption(caption);
        top += 38;
        return b;
    };
    btnAdd = button("btnAdd", QStringLiteral("新增(&N)..."));
    btnAdd->OnClick = TNotifyEvent::of<&HostPeopleDialog::AddClick>(this);
    btnRights = button("btnRights", QStringLiteral("修改权限(&R)..."));
    btnRights->OnClick = TNotifyEvent::of<&HostPeopleDialog::RightsClick>(this);
    btnEnable = button("btnEnable", QStringLiteral("停用(&D)"));
    btnEnable->OnClick = TNotifyEvent::of<&HostPeopleDialog::EnableClick>(this);
    btnReset = button("btnReset", QStringLiteral("重设密码(&P)..."));
    btnReset->OnClick = TNotifyEvent::of<&HostPeopleDialog::ResetClick>(this);
    btnClose = new TBitBtn(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->SetBounds(592, 356, 92, 28);
    btnClose->SetCaption(QStringLiteral("关闭"));
    // The result is mrCancel, yet closing takes nothing back: the changes are already with the
    // service.
    btnClose->SetModalResult(mrCancel);
    btnClose->SetCancel(true);

    // Comes last, as it fills the table and sets the buttons made above.
    Reload();
}

void HostPeopleDialog::Reload()
{
    // Copied as text, because Selected() points into m_people, which is replaced below.
    const QString selected = Selected() ? Selected()->code : QString();
    try {
        // An empty refusal means that this user may manage people. Otherwise its text becomes the
        // notice, and the list is still read.
        const QString refusal = m_service.peopleRefusal();
        m_administrator = refusal.isEmpty();
        lblNotice->SetCaption(m_administrator ? QString() : refusal + QStringLiteral("（下面只列出您自己）"));
        m_people = m_service.people();
    } catch (const QlError& error) {
        // people() can fail after m_administrator was already set to true, so it is taken back
        // here; with the list empty as well, the four command buttons go off.
        m_administrator = false;
        m_people.clear();
        lblNotice->SetCaption(error.message());
    }
    grdPeople->setRowCount(int(m_people.size()));
    for (int row = 0; row < m_people.size(); ++row) {
        const Person& person = m_people[row];
        // In column order, one text for each column. The rights are bits of one value, and mark()
        // ticks those that are set.
        const QString texts[ColumnCount] = { person.code, person.name, mark(person.rights & Person::View),
            mark(person.rights & Person::Edit), mark(person.rights & Person::Delete), passwordText(person),
            person.enabled ? QStringLiteral("启用") : QStringLiteral("停用") };
        for (int column = 0; column < ColumnCount; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (column >= ColView && column <= ColDelete)
                item->setTextAlignment(Qt::AlignCenter);
            // The table owns the item and deletes the one it replaces.
            grdPeople->setItem(row, column, item);
        }
    }
    grdPeople->resizeColumnsToContents();
    // Goes back to the person selected before, or to the first one if nobody was. If that person
    // is no longer listed, SelectCode() changes nothing.
    SelectCode(selected.isEmpty() && !m_people.isEmpty() ? m_people.first().code : selected);
    // Needed even when the same row stays selected: no selection signal comes then, though the
    // person may have been disabled meanwhile.
    UpdateButtons();
}

// The current row can remain after its selection was taken away, hence the test of the item too.
// The pointer leads into m_people and holds only until the next Reload(), so the handlers copy
// what they need later.
const Person* HostPeopleDialog::Selected() const
{
    const int row = grdPeople->currentRow();
    return row >= 0 && row < m_people.size() && grdPeople->item(row, 0)->isSelected() ? &m_people[row]
                                                                                      : nullptr;
}

void HostPeopleDialog::SelectCode(const QString& code)
{
    for (int row = 0; row < m_people.size(); ++row) {
        // Case does not count: "abc01" finds "ABC01".
        if (m_people[row].code.compare(code, Qt::CaseInsensitive) == 0) {
            grdPeople->selectRow(row);
            return;
        }
    }
}

void HostPeopleDialog::UpdateButtons()
{
    const Person* person = Selected();
    btnAdd->SetEnabled(m_administrator);
    btnRights->SetEnabled(m_administrator && person);
    btnEnable->SetEnabled(m_administrator && person);
    btnReset->SetEnabled(m_administrator && person);
    // Names what a click would do: 启用 for a disabled person, 停用 for an enabled one or when nobody
    // is selected.
    btnEnable->SetCaption(
        person && !person->enabled ? QStringLiteral("启用(&E)") : QStringLiteral("停用(&D)"));
}

void HostPeopleDialog::ShowError(const QString& text)
{
    Application()->MessageBox(text, QStringLiteral("操作员与权限"), MB_OK | MB_ICONHAND);
}

void HostPeopleDialog::AddClick(QObject*)
{
    // Declared before the dialog, whose function writes to it by reference. It is set only after
    // addPerson() returned, so a refused try leaves it empty.
    QString added;
    HostPersonDialog dialog(
        Person(),
        [this, &added](const Person& person, const QString& password) {
            m_service.addPerson(person, password);
            added = person.code;
        },
        this);
    if (dialog.ShowModal() != mrOk)
        return;
    Reload();
    // Reload() went back to the earlier selection; this moves it to the new person. Blanks around
    // the typed code are dropped for the search.
    SelectCode(added.trimmed());
}

void HostPeopleDialog::RightsClick(QObject*)
{
    const Person* person = Selected();
    if (!person)
        return;
    const QString code = person->code;
    HostPersonDialog dialog(
        *person,
        [this, code](const Person& changed, const QString&) { m_service.setRights(code, changed.rights); },
        this);
    if (dialog.ShowModal() == mrOk)
        Reload();
}

void HostPeopleDialog::EnableClick(QObject*)
{
    const Person* person = Selected();
    if (!person)
        return;
    // A copy, so that the question, the change and its direction all concern the same person,
    // whatever happens to the list meanwhile.
    const Person target = *person;
    // Only disabling is asked about, with 否 as the default button; enabling takes effect at once.
    if (target.enabled
        && Application()->MessageBox(
               QStringLiteral("停用后「%1」（%2）将不能再登录。确实要停用吗？").arg(target.name, target.code),
               QStringLiteral("操作员与权限"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            != IDYES)
        return;
    try {
        m_service.setEnabled(target.code, !target.enabled);
    } catch (const QlError& error) {
        ShowError(error.message());
    }
    // Also after a failure, since the stored state may differ from what the list showed.
    Reload();
}

void HostPeopleDialog::ResetClick(QObject*)
{
    const Person* person = Selected();
    if (!person)
        return;
    const QString code = person->code;
    HostPasswordDialog dialog(
        HostPasswordDialog::Kind::Reset, QStringLiteral("%1（%2）").arg(person->name, code),
        [this, code](const QString&, const QString& password) { m_service.resetPassword(code, password); },
        this);
    if (dialog.ShowModal() == mrOk)
        Reload();
}
