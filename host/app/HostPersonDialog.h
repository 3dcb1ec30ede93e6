#pragma once

#include "host/app/HostEntryForm.h"
#include "host/service/ServiceStorage.h"

#include <functional>

class QCheckBox;
class TEdit;

// One person in 操作员与权限: 新增 asks for the code, the name, the rights
// on 科目筛选维护 (查看, 新建与编辑, 删除) and a first password typed twice;
// 修改权限 shows the person and lets only the rights change. 确定 hands them
// to the function it is given, which raises a QlError with what to mend; the
// window then stays open and says it.
class HostPersonDialog : public HostEntryForm
{
    Q_OBJECT
public:
    using SaveFunction = std::function<void(const Person& person, const QString& password)>;

    // A new person when `person` has no code, else that person's rights.
    HostPersonDialog(const Person& person, SaveFunction save, QWidget* owner = nullptr);

    TEdit* edCode;
    TEdit* edName;
    QCheckBox* chkView;
    QCheckBox* chkEdit;
    QCheckBox* chkDelete;
    TEdit* edPassword; // none when changing rights
    TEdit* edAgain;

protected:
    void showEvent(QShowEvent* event) override;
    void Accept() override;

private:
    bool m_adding;
    SaveFunction m_save;
};
