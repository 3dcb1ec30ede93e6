#include "module/host/Qlcombo.h"
#include "module/host/Qlctrls.h"

#include "platform/widgets/Form.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace {

class ComboFixture : public ::testing::Test
{
protected:
    template<typename Box>
    Box* make()
    {
        form.SetBounds(0, 0, 400, 200);
        auto* box = new Box(&form);
        box->SetBounds(10, 10, 200, 22);
        box->OnChange = TNotifyEvent::of<&ComboFixture::Changed>(this);
        box->AddItemValue(QStringLiteral("对应科目"), QStringLiteral("0"));
        box->AddItemValue(QStringLiteral("借方科目"), QStringLiteral("1"));
        box->AddItemValue(QStringLiteral("贷方科目"), QStringLiteral("2"));
        form.Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return box;
    }
    void Changed(QObject*) { ++changes; }

    // Opens the drop-down and clicks the row with that caption.
    static void pick(TCustomComboBox* box, int row)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView* list = box->ListPart();
        ASSERT_TRUE(list->isVisible());
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    TForm form;
    int changes = 0;
};

TEST_F(ComboFixture, ValueComboBoxAnswersTheChosenItemsValue)
{
    auto* box = make<TqlComboBoxValue>();
    EXPECT_EQ(box->Style(), csDropDownList);
    EXPECT_EQ(box->ItemIndex(), -1) << "adding items chooses none";
    EXPECT_EQ(box->Value(), QString());

    pick(box, 2);
    EXPECT_EQ(box->Text(), QStringLiteral("贷方科目"));
    EXPECT_EQ(box->Value(), QStringLiteral("2"));
    EXPECT_EQ(changes, 1);

    box->setFocus();
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(box->Value(), QStringLiteral("1"));
    EXPECT_EQ(changes, 2);
}

TEST_F(ComboFixture, WritingValueSelectsSilently)
{
    auto* box = make<TqlComboBoxValue>();
    box->SetValue(QStringLiteral("1"));
    EXPECT_EQ(box->ItemIndex(), 1);
    EXPECT_EQ(box->Text(), QStringLiteral("借方科目"));
    box->SetValue(QStringLiteral("9"));
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->Value(), QString());
    EXPECT_TRUE(box->setProperty("Value", QStringLiteral("2")));
    EXPECT_EQ(box->property("Value").toString(), QStringLiteral("2"));
    EXPECT_EQ(changes, 0);
}

TEST_F(ComboFixture, ClearEmptiesItemsAndValues)
{
    auto* box = make<TqlComboBoxValue>();
    box->Clear();
    EXPECT_EQ(box->Items().Count(), 0);
    EXPECT_TRUE(box->Values().isEmpty());
    EXPECT_EQ(box->Value(), QString());

    // Values stay parallel after items were added without values.
    box->Items().Add(QStringLiteral("无值"));
    box->AddItemValue(QStringLiteral("有值"), QStringLiteral("7"));
    EXPECT_EQ(box->Values(), (QStringList{QString(), QStringLiteral("7")}));
    box->SetValue(QStringLiteral("7"));
    EXPECT_EQ(box->Text(), QStringLiteral("有值"));
}

TEST_F(ComboFixture, TypedTextThatIsNoCaptionHoldsNoValue)
{
    auto* box = make<TqlCustomComboBox>();
    ASSERT_TRUE(box->HasEditPart());
    pick(box, 1);
    EXPECT_EQ(box->Value(), QStringLiteral("1"));

    QLineEdit* edit = box->EditPart();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("x"));
    EXPECT_EQ(box->Text(), QStringLiteral("x"));
    EXPECT_EQ(box->Value(), QString()) << "the text no longer names the selected item";

    box->SetValue(QStringLiteral("9"));
    EXPECT_EQ(box->Text(), QString()) << "an unknown value leaves nothing chosen and nothing shown";
}

} // namespace
