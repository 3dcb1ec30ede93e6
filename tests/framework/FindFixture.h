#pragma once

// A list frame in a form over eight account records with fields of every
// find kind: text, a number, a date, a pick-list column, and columns the find
// never offers (a hidden one, a tick-box one, one without a field). The find
// dialog is driven through the modal hook as a user fills it: picking items
// with the mouse, typing, ticking, pressing its buttons.

#include "FrameSteps.h"
#include "framework/BaseListFrame_Select.h"
#include "framework/Base_ListFrame.h"
#include "module/host/Qlcalendar.h"
#include "module/host/Qlctrls.h"
#include "module/host/Qliniutils.h"
#include "platform/core/data/TADODataSet.h"
#include "platform/core/data/TDataSource.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/BitBtn.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/Edit.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/grid/ColumnEh.h"
#include "platform/widgets/grid/DBGridEh.h"
#include "support/PrintTo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <span>

// One condition row as a user states it: the field's column title, the
// operator's caption ("" for none) and the value: typed into the text or
// number box, or for a date "yyyy-MM-dd" to pick, "" to untick the box.
struct ConditionInput
{
    QString field;
    QString op;
    QString value;
};

class Accounts
{
public:
    TADODataSet dataSet;
    int refreshes = 0;
    bool readOnly = false; // hand over a read-only clone, which refuses deletes

    void Refresh(TADODataSet*& ADataSet)
    {
        ++refreshes;
        auto records = Recordset::create({
            { QStringLiteral("l_ywlb"), DataType::Integer },
            { QStringLiteral("vc_km"), DataType::VarWChar },
            { QStringLiteral("vc_mc"), DataType::VarWChar },
            { QStringLiteral("l_fl"), DataType::Integer },
            { QStringLiteral("en_je"), DataType::Numeric, 18, 2 },
            { QStringLiteral("d_rq"), DataType::DBDate },
            { QStringLiteral("b_yx"), DataType::Boolean },
        });
        auto date
            = [](int y, int m, int d) { return Variant::fromDateTime(QDateTime(QDate(y, m, d), QTime())); };
        const Variant none = Variant::null();
        records->addRow({ 1, "1001", "库存现金", 1, 100.0, date(2024, 1, 15), true });
        records->addRow({ 1, "1002", "银行存款", 11, 12.5, date(2024, 3, 5), true });
        records->addRow({ 1, "100201", "工行存款", 21, 1500.0, date(2024, 3, 6), false });
        records->addRow({ 2, "100202", "建行存款", 1, -20.0, none, true });
        records->addRow({ 2, "1101", "交易性金融资产", 11, 0.0, date(2024, 12, 31), true });
        records->addRow({ 2, "2001", "短期借款", 21, 99.99, date(2023, 11, 30), false });
        records->addRow({ 3, "2202", "应付账款", 1, 5000.0, date(2024, 3, 5), true });
        records->addRow({ 3, "6001", "主营业务收入", 11, 12.5, none, true });
        dataSet.setRecordset(readOnly ? records->clone() : records);
        ADataSet = &dataSet;
    }
};

class FindFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(iniDir.isValid());
        savedIniFilename = IniFilename;
        IniFilename = iniDir.filePath(QStringLiteral("user.ini"));

        form.SetBounds(0, 0, 720, 420);
        frame = new TBaseListFrame(&form);
        frame->SetAlign(alClient);
        frame->SetLookField(QStringLiteral("vc_km"));
        frame->SetOnRefresh(TRefreshEvent::of<&Accounts::Refresh>(&accounts));
        auto column = [&](const char* field, const char* spec) {
            TColumnEh* c = frame->FindColumn(QString::fromLatin1(field), true);
            frame->ApplyColumnSpec(c, QString::fromUtf8(spec));
            return c;
        };
        column("l_ywlb", "Title=类别")->SetVisible(false);
        column("vc_km", "Title=科目代码");
        column("vc_mc", "Title=科目名称");
        TColumnEh* fl = column("l_fl", "Title=分类");
        fl->SetKeyList({ "11", "1", "21" });
        fl->SetPickList({ QStringLiteral("利息收入"), QStringLiteral("收入"), QStringLiteral("支出") });
        column("en_je", "Title=金额");
        column("d_rq", "Title=日期");
        column("b_yx", "Title=有效;Checkbox=true");
        column("vc_none", "Title=备注");
    }

    void TearDown() override
    {
        Application()->SetModalHook({});
        IniFilename = savedIniFilename;
    }

    void ShowAndLoad() { ::ShowAndLoad(form, *frame); }

    TDBGridEh* grid() const { return frame->DBGridEh1; }
    TADODataSet* dataSet() const { return frame->dsData->DataSet(); }

    // The account codes the grid shows, top to bottom: "1001,1002".
    QString Shown() const
    {
        QStringList codes;
        TColumnEh* km = frame->FindColumn(QStringLiteral("vc_km"), false);
        for (int row = 0; row < dataSet()->RecordCount(); ++row)
            codes << km->DisplayText(row);
        return codes.join(u',');
    }

    // Opens the find as the user does, with Ctrl+F in the grid; user is
    // called with the dialog once it is on screen. False when no dialog came.
    bool Find(const std::function<void(TSelectForm*)>& user)
    {
        bool opened = false;
        Application()->SetModalHook([&](TForm* form) {
            auto* dialog = qobject_cast<TSelectForm*>(form);
            ASSERT_NE(dialog, nullptr);
            opened = true;
            user(dialog);
        });
        QTest::keyClick(grid(), Qt::Key_F, Qt::ControlModifier);
        Application()->SetModalHook({});
        Settle();
        return opened;
    }

    // Picks the item with the caption in the box's open list with the mouse.
    static void Pick(TCustomComboBox* box, const QString& caption)
    {
        const int index = box->Items().ToStringList().indexOf(caption);
        ASSERT_GE(index, 0) << caption.toStdString();
        box->SetDroppedDown(true);
        QAbstractItemView* list = box->ListPart();
        const QRect rect = list->visualRect(list->model()->index(index, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }

    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Key by key, as typed; Chinese characters come as the text of a key
        // event (QTest's key clicks take ASCII only).
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Press, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    // States condition n, adding its row with "新增筛选项" when needed.
    static void State(TSelectForm* dialog, int n, const ConditionInput& input)
    {
        while (dialog->RowCount() < n)
            QTest::mouseClick(dialog->ToolButton1, Qt::LeftButton);
        Pick(dialog->FieldBox(n), input.field);
        Pick(dialog->OperatorBox(n), input.op);
        if (dialog->TextEdit(n)->Visible()) {
            Type(dialog->TextEdit(n), input.value);
        } else if (dialog->NumberEdit(n)->Visible()) {
            Type(dialog->NumberEdit(n), input.value);
        } else if (input.value.isEmpty()) {
            if (dialog->DateEdit(n)->Checked())
                QTest::mouseClick(dialog->DateEdit(n)->CheckBox(), Qt::LeftButton);
        } else {
            dialog->DateEdit(n)->SetDateTime(
                QDateTime(QDate::fromString(input.value, QStringLiteral("yyyy-MM-dd")), QTime()));
        }
    }

    // Finds with the conditions, confirmed with "确定".
    void FindWith(const QList<ConditionInput>& conditions)
    {
        ASSERT_TRUE(Find([&](TSelectForm* dialog) {
            for (int n = 1; n <= conditions.size(); ++n)
                State(dialog, n, conditions[n - 1]);
            QTest::mouseClick(dialog->BBtnOK, Qt::LeftButton);
        }));
    }

    struct FindCase
    {
        const char* name;
        QList<ConditionInput> conditions;
        const char* shown; // the codes left, in order
    };

    // Shows the frame, then for each case reloads the full list, finds with
    // the case's conditions and compares the codes left.
    void FindEach(std::span<const FindCase> cases)
    {
        ShowAndLoad();
        for (const FindCase& c : cases) {
            frame->RefreshList();
            Settle();
            FindWith(c.conditions);
            EXPECT_EQ(Shown(), QString::fromLatin1(c.shown)) << c.name;
        }
    }

    void WriteIni(const QByteArray& text)
    {
        QFile file(IniFilename);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    QString IniValue(const QString& key) const
    {
        const TqlIniFile ini(IniFilename);
        return ini.ReadString(QStringLiteral("LastSelect"), key, QStringLiteral("<none>"));
    }

    QTemporaryDir iniDir;
    QString savedIniFilename;
    Accounts accounts; // outlives the form, as a data set outlives its grids
    TForm form;
    TBaseListFrame* frame = nullptr;
};
