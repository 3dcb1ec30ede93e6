#pragma once

#include "host/service/ServiceStorage.h"
#include "platform/widgets/Form.h"

class QTableWidget;
class StoredBusinessService;
class TBitBtn;
class TLabel;

// 操作员与权限: the people who may sign in (code, name, their rights on
// 科目筛选维护, whether a password is set, enabled or not), read each time
// from where sign-in and the rights are enforced. An administrator adds a
// person, changes rights, disables and enables, and resets a password; anyone
// else sees their own entry alone, and the window says why they can change
// nothing. Each change goes through the service, which checks it; a refusal
// is shown and the list is read again.
class HostPeopleDialog : public TForm
{
    Q_OBJECT
public:
    explicit HostPeopleDialog(StoredBusinessService& service, QWidget* owner = nullptr);

    // Columns of the list.
    enum Column { ColCode, ColName, ColView, ColEdit, ColDelete, ColPassword, ColState, ColumnCount };

    // The list as read last; the selected person, none when no row is.
    const QList<Person>& People() const { return m_people; }
    const Person* Selected() const;
    // Selects the row of the person with `code`.
    void SelectCode(const QString& code);

    TLabel* lblNotice;
    QTableWidget* grdPeople;
    TBitBtn* btnAdd;
    TBitBtn* btnRights;
    TBitBtn* btnEnable;
    TBitBtn* btnReset;
    TBitBtn* btnClose;

private:
    void Reload();
    void UpdateButtons();
    void AddClick(QObject* sender);
    void RightsClick(QObject* sender);
    void EnableClick(QObject* sender);
    void ResetClick(QObject* sender);
    void ShowError(const QString& text);

    StoredBusinessService& m_service;
    bool m_administrator = false;
    QList<Person> m_people;
};
