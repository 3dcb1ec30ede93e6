/*
 * Builds the form for one operator and turns the entries into a Person for the save callback. An
 * empty code in the incoming Person means adding: code and name can be typed and two password
 * fields exist. Otherwise both are read-only and the password pointers stay null. The rights boxes
 * keep each other consistent through their toggled signals. Accept closes the window with mrOk
 * only once the callback has returned without a QlError.
 */
#include "host/app/HostPersonDialog.h"

#include "platform/core/Errors.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Screen.h"

#include <QCheckBox>

HostPersonDialog::HostPersonDialog(const Person& person, SaveFunction save, QWidget* owner)
    : HostEntryForm(owner)
    , edPassword(nullptr)
    , edAgain(nullptr)
    , m_adding(person.code.isEmpty())
    , m_save(std::move(save))
{
    setObjectName(QStringLiteral("HostPersonDialog"));
    SetCaption(m_adding ? QStringLiteral("新增操作员") : QStringLiteral("修改权限 - %1").arg(person.name));

    int top = 20;
    // Captures top by reference, so each call places its row and moves the next one down: code at
    // 20, name at 56, the rights row at 92.
    const auto edit = [this, &top](const char* name, const QString& caption, bool hidden) {
        auto* label = new TLabel(this);
        label->SetBounds(kMargin, top + 5, 96, 14);
        label->SetCaption(caption);
        auto* field = new TEdit(this);
        field->setObjectName(QLatin1String(name));
        field->SetBounds(kFieldLeft, top, kFieldWidth, 24);
        if (hidden)
            field->setEchoMode(QLineEdit::Password);
        label->setBuddy(field);
        top += 36;
        return field;
    };
    edCode = edit("edCode", QStringLiteral("用户代码(&C)："), false);
    edCode->SetText(person.code);
    edCode->setReadOnly(!m_adding);
    edName = edit("edName", QStringLiteral("姓名(&M)："), false);
    edName->SetText(person.name);
    edName->setReadOnly(!m_adding);

    auto* rights = new TLabel(this);
    rights->SetBounds(kMargin, top + 3, 96, 14);
    rights->SetCaption(QStringLiteral("科目筛选维护："));
    const auto box
        = [this, top](const char* name, const QString& caption, int left, int width, bool checked) {
              auto* check = new QCheckBox(caption, this);
              check->setObjectName(QLatin1String(name));
              check->setGeometry(left, top, width, 22);
              check->setChecked(checked);
              return check;
          };
    chkView = box(
        "chkView", QStringLiteral("查看(&V)"), kFieldLeft, 64, m_adding || (person.rights & Person::View));
    chkEdit = box(
        "chkEdit", QStringLiteral("新建与编辑(&E)"), kFieldLeft + 68, 120, person.rights & Person::Edit);
    chkDelete
        = box("chkDelete", QStringLiteral("删除(&D)"), kFieldLeft + 186, 76, person.rights & Person::Delete);
    // Leaves top at 126, which PlaceButtons receives when changing rights; the two password rows
    // raise it to 198 when adding.
    top += 34;
    // Editing or deleting records one cannot see makes no sense.
    connect(chkView, &QCheckBox::toggled, this, [this](bool view) {
        if (!view) {
            chkEdit->setChecked(false);
            chkDelete->setChecked(false);
        }
    });
    // Connected after the boxes got their initial state, so opening the window alters no right.
    // The handlers cannot loop: each acts in one direction only.
    for (QCheckBox* right : { chkEdit, chkDelete })
        connect(right, &QCheckBox::toggled, this, [this](bool on) {
            if (on)
                chkView->setChecked(true);
        });

    QWidget* last = chkDelete;
    if (m_adding) {
        edPassword = edit("edPassword", QStringLiteral("初始密码(&P)："), true);
        edAgain = edit("edAgain", QStringLiteral("再次输入(&A)："), true);
        last = edAgain;
    }
    PlaceButtons(top, last);
}

void HostPersonDialog::showEvent(QShowEvent* event)
{
    HostEntryForm::showEvent(event);
    activateWindow();
    (m_adding ? static_cast<QWidget*>(edCode) : chkView)->setFocus(Qt::OtherFocusReason);
}

void HostPersonDialog::Accept()
{
    // m_adding is tested first because the password fields are null when changing rights. Two
    // empty entries count as equal and go on to the callback.
    if (m_adding && edPassword->Text() != edAgain->Text()) {
        SetMessage(QStringLiteral("两次输入的密码不一致，请重新输入。"));
        edAgain->SetText({});
        edAgain->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A fresh Person, not the one passed in: the callback can rely on code, name and rights alone.
    Person person;
    person.code = edCode->Text();
    person.name = edName->Text();
    person.rights = (chkView->isChecked() ? Person::View : 0) | (chkEdit->isChecked() ? Person::Edit : 0)
        | (chkDelete->isChecked() ? Person::Delete : 0);
    try {
        const HourGlassCursor busy;
        m_save(person, m_adding ? edPassword->Text() : QString());
    } catch (const QlError& error) {
        SetMessage(error.message());
        return;
    }
    SetModalResult(mrOk);
}
