// The filter condition dialog, opened by the find of a list frame: its rows
// and editors per field kind, adding rows, and the last conditions in the
// ini file.

#include "FindFixture.h"

#include "framework/qlPubUtils.h"
#include "platform/widgets/Panel.h"

namespace {

QStringList Captions(TqlComboBoxValue* box)
{
    return box->Items().ToStringList();
}

// Which of the row's value editors show: "text", "number" or "date".
QString Editor(TSelectForm* dialog, int n)
{
    // The names are joined with a plus, so a row that wrongly showed two editors would read
    // text+number and fail the comparison.
    QStringList shown;
    if (dialog->TextEdit(n)->Visible())
        shown << QStringLiteral("text");
    if (dialog->NumberEdit(n)->Visible())
        shown << QStringLiteral("number");
    if (dialog->DateEdit(n)->Visible())
        shown << QStringLiteral("date");
    return shown.join(u'+');
}

// Row n as the user reads it: "科目代码|开头是|1002".
QString RowText(TSelectForm* dialog, int n)
{
    // Only the editor on show supplies the value, because the hidden ones keep what was entered in
    // them earlier. With no editor or more than one on show, the value stays empty.
    QString value;
    const QString editor = Editor(dialog, n);
    if (editor == QLatin1String("text"))
        value = dialog->TextEdit(n)->Text();
    else if (editor == QLatin1String("number"))
        value = QString::number(dialog->NumberEdit(n)->Value());
    else if (editor == QLatin1String("date"))
        value = dialog->DateEdit(n)->DisplayText();
    return dialog->FieldBox(n)->Text() + u'|' + dialog->OperatorBox(n)->Text() + u'|' + value;
}

const QStringList StringOperators { "", "等于", "不等于", "开头是", "结尾是", "包含", "不包含" };
// The ini file stores an operator's code, not its place in this list: 大于 is saved as 6 and 小于 as
// 7, though they stand at 3 and 4. 等于 is 0 in both lists.
const QStringList OrderedOperators { "", "等于", "不等于", "大于", "小于" };

using SelectForm = FindFixture;

TEST_F(SelectForm, FreshDialogShowsOneTextRowAndTheFormSettings)
{
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* d) {
        EXPECT_EQ(d->Caption(), "筛选条件设置");
        EXPECT_EQ(d->RowCount(), 1);
        EXPECT_EQ(d->Height(), 150);
        EXPECT_FALSE(d->PanelHead->Visible());
        EXPECT_EQ(d->BBtnOK->Left(), 186);
        EXPECT_EQ(d->BBtnCancel->Left(), 290);
        EXPECT_EQ(d->ToolButton1->geometry(), QRect(302, 5, 75, 25));
        EXPECT_EQ(d->ToolButton1->Caption(), "新增筛选项");
        // The rows are 30 apart: the first starts at 40 and the tenth at 40 + 9 * 30 = 310,
        // outside the form until it has grown.
        EXPECT_EQ(d->zd1->geometry().topLeft(), QPoint(22, 40));
        EXPECT_EQ(d->dEdit10->geometry().topLeft(), QPoint(237, 310));
        EXPECT_EQ(Captions(d->tj1), StringOperators);
        EXPECT_EQ(RowText(d, 1), "科目代码|等于|");
        EXPECT_TRUE(d->zd1->isVisible() && d->Edit1->isVisible());
        // All ten rows exist from the start; the unused ones are only hidden.
        for (int n = 2; n <= 10; ++n)
            EXPECT_FALSE(d->FieldBox(n)->isVisible()) << n;
    }));
}

TEST_F(SelectForm, ChangingARowsFieldSetsItsOperatorsAndEditor)
{
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* d) {
        // A text and an operator other than 等于 are set first, so the steps below can show that
        // changing the field resets the operator but keeps the text.
        Type(d->Edit1, QStringLiteral("存款"));
        Pick(d->tj1, QStringLiteral("包含"));

        Pick(d->zd1, QStringLiteral("日期"));
        EXPECT_EQ(Captions(d->tj1), OrderedOperators);
        EXPECT_EQ(d->tj1->Value(), "0") << "等于 is chosen";
        EXPECT_EQ(Editor(d, 1), "date");
        EXPECT_TRUE(d->dEdit1->ShowCheckbox());
        EXPECT_TRUE(d->dEdit1->Checked());
        EXPECT_EQ(d->dEdit1->DateTime(), GetAccountDate());

        // The user moves the date, then picks the field again: the date
        // starts over at the account date.
        d->dEdit1->SetDateTime(QDateTime(QDate(2020, 2, 2), QTime()));
        Pick(d->zd1, QStringLiteral("日期"));
        EXPECT_EQ(d->dEdit1->DateTime(), GetAccountDate());

        Pick(d->zd1, QStringLiteral("金额"));
        EXPECT_EQ(Captions(d->tj1), OrderedOperators);
        EXPECT_EQ(Editor(d, 1), "number");
        // The value is entered before the switch back to a text field, to show that the hidden
        // editor keeps it.
        Type(d->cEdit1, QStringLiteral("1234.5"));

        // Back to a text field: the typed text and number are still there.
        Pick(d->zd1, QStringLiteral("科目名称"));
        EXPECT_EQ(Captions(d->tj1), StringOperators);
        EXPECT_EQ(RowText(d, 1), "科目名称|等于|存款");
        EXPECT_EQ(d->cEdit1->Value(), 1234.5);
    }));
}

TEST_F(SelectForm, AddingRowsGrowsTheFormUpToTenRows)
{
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* d) {
        // Gives row 1 another kind than the new rows have, so the last checks can tell if adding
        // rows touched it.
        Pick(d->zd1, QStringLiteral("金额"));
        // Taken before any row is added. Nine rows add 9 * 30 = 270 to the height, and the form
        // moves up by half of that, 135.
        const int top = d->Top();
        for (int n = 2; n <= 10; ++n) {
            ASSERT_TRUE(d->ToolButton1->isEnabled()) << n;
            QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
            EXPECT_EQ(d->RowCount(), n);
            // The new row shows the opener's first field, set up as a text.
            EXPECT_EQ(RowText(d, n), "科目代码|等于|") << n;
            EXPECT_TRUE(d->FieldBox(n)->isVisible()) << n;
        }
        EXPECT_FALSE(d->ToolButton1->isEnabled());
        EXPECT_EQ(d->Height(), 150 + 9 * 30);
        EXPECT_EQ(d->Top(), top - 9 * 15) << "the form stays centred";
        EXPECT_EQ(Editor(d, 1), "number") << "earlier rows keep their setup";
        // Every row lies inside the grown form.
        EXPECT_LE(d->Edit10->mapTo(d, QPoint(0, d->Edit10->height())).y(), d->PanelFoot->Top());
    }));
}

TEST_F(SelectForm, RestoresTheSavedConditionsOnFieldsTheListStillOffers)
{
    // Of the six conditions counted, the first names a field the list lacks and the fifth names
    // none, so both are skipped. Conditions 2, 3, 4 and 6 close up into rows 1 to 4. Condition 7
    // is valid but lies beyond the count.
    WriteIni("[Other]\r\nkeep=1\r\n"
             "[LastSelect]\r\niCount=6\r\n"
             "FieldName1=vc_gone\r\nFieldTJ1=0\r\nFieldValue1=x\r\n"
             "FieldName2=vc_km\r\nFieldTJ2=2\r\nFieldValue2=1002\r\n"
             "FieldName3=en_je\r\nFieldTJ3=6\r\nFieldValue3=abc\r\n"
             "FieldName4=d_rq\r\nFieldTJ4=7\r\nFieldValue4=2024-02-30\r\n"
             "FieldName5=\r\nFieldTJ5=0\r\nFieldValue5=\r\n"
             "FieldName6=d_rq\r\nFieldTJ6=4\r\nFieldValue6=2024-3-5\r\n"
             "FieldName7=vc_mc\r\nFieldTJ7=0\r\nFieldValue7=not read\r\n");
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* d) {
        EXPECT_EQ(d->RowCount(), 4);
        EXPECT_EQ(RowText(d, 1), "科目代码|开头是|1002");
        EXPECT_EQ(RowText(d, 2), "金额|大于|0") << "a saved number that is no number shows 0";
        // February 30 does not exist, so the row keeps its field and operator and only the date
        // falls back.
        EXPECT_EQ(d->dEdit3->DateTime(), GetAccountDate()) << "a date that cannot be read";
        EXPECT_EQ(d->tj3->Text(), "小于");
        // A code the kind does not offer leaves "等于"; the date is read and ticked.
        EXPECT_EQ(RowText(d, 4), "日期|等于|2024-03-05");
        EXPECT_TRUE(d->dEdit4->Checked());
        EXPECT_FALSE(d->FieldBox(5)->isVisible());
        // The first restored row grows the form as well, so four rows give 270 here, while four
        // rows reached with the button give 240.
        EXPECT_EQ(d->Height(), 150 + 4 * 30) << "every restored row grows the form";
        EXPECT_TRUE(d->ToolButton1->isEnabled());
    }));
}

TEST_F(SelectForm, NoSavedConditionsLeaveTheOpenersRow)
{
    // The first file has a condition but a count of 0; the second has a count, but in another
    // section. Neither may restore anything.
    for (const QByteArray& ini : { QByteArray("[LastSelect]\r\niCount=0\r\nFieldName1=vc_mc\r\n"),
             QByteArray("[Other]\r\niCount=2\r\n") }) {
        WriteIni(ini);
        ShowAndLoad();
        ASSERT_TRUE(Find([&](TSelectForm* d) {
            EXPECT_EQ(d->RowCount(), 1);
            EXPECT_EQ(RowText(d, 1), "科目代码|等于|");
            EXPECT_EQ(d->Height(), 150);
        })) << ini.constData();
    }
}

TEST_F(SelectForm, TheTenthRestoredRowDisablesTheAddButton)
{
    // Twelve conditions on a known field are more than the dialog has rows for, so the restore has
    // to stop at the tenth.
    QByteArray ini = "[LastSelect]\r\niCount=12\r\n";
    for (int q = 1; q <= 12; ++q)
        ini += QStringLiteral("FieldName%1=vc_mc\r\nFieldTJ%1=4\r\nFieldValue%1=v%1\r\n").arg(q).toUtf8();
    WriteIni(ini);
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* d) {
        EXPECT_EQ(d->RowCount(), 10);
        EXPECT_EQ(RowText(d, 10), "科目名称|包含|v10");
        EXPECT_FALSE(d->ToolButton1->isEnabled());
        // The button is disabled, so the click must not add an eleventh row.
        QTest::mouseClick(d->ToolButton1, Qt::LeftButton);
        EXPECT_EQ(d->RowCount(), 10);
    }));
}

TEST_F(SelectForm, OnlyTheTenConditionsASaveCanWriteAreRead)
{
    // A save writes at most ten; a count above that comes from elsewhere.
    // The largest count once ran its loop counter past its range.
    for (const char* count : { "11", "10000000", "2147483647" }) {
        QByteArray ini = QByteArray("[LastSelect]\r\niCount=") + count + "\r\nFieldName1=vc_gone\r\n";
        // Condition 11 is complete and on a known field, so only the limit can keep it out.
        for (int q = 2; q <= 11; ++q)
            ini += QStringLiteral("FieldName%1=vc_mc\r\nFieldTJ%1=4\r\nFieldValue%1=v%1\r\n").arg(q).toUtf8();
        WriteIni(ini);
        ShowAndLoad();
        ASSERT_TRUE(Find([&](TSelectForm* d) {
            // The limit counts conditions, not rows: ten are read, the first is skipped for its
            // unknown field, and nine rows remain. That leaves one row free, so the add button
            // stays enabled.
            EXPECT_EQ(d->RowCount(), 9) << "condition 11 is not read";
            EXPECT_EQ(RowText(d, 9), "科目名称|包含|v10");
            EXPECT_TRUE(d->ToolButton1->isEnabled());
        })) << count;
    }
}

TEST_F(SelectForm, ConfirmingSavesTheRowsAndLeavesLaterKeysOfAnEarlierSave)
{
    // Five saved conditions, two on fields of another list: three rows.
    WriteIni("[LastSelect]\r\niCount=5\r\n"
             "FieldName1=vc_km\r\nFieldTJ1=2\r\nFieldValue1=1002\r\n"
             "FieldName2=vc_other\r\nFieldTJ2=0\r\nFieldValue2=a\r\n"
             "FieldName3=en_je\r\nFieldTJ3=6\r\nFieldValue3=100\r\n"
             "FieldName4=d_rq\r\nFieldTJ4=0\r\nFieldValue4=2024-03-05\r\n"
             "FieldName5=vc_other\r\nFieldTJ5=1\r\nFieldValue5=b\r\n");
    ShowAndLoad();
    ASSERT_TRUE(Find([&](TSelectForm* d) {
        // Conditions 1, 3 and 4 became rows 1, 2 and 3, so cEdit2 below belongs to en_je and
        // dEdit3 to d_rq.
        ASSERT_EQ(d->RowCount(), 3);
        Type(d->cEdit2, QStringLiteral("-100"));
        // The user unticks the date: it is saved all the same.
        QTest::mouseClick(d->dEdit3->CheckBox(), Qt::LeftButton);
        ASSERT_FALSE(d->dEdit3->Checked());
        QTest::mouseClick(d->BBtnOK, Qt::LeftButton);
    }));
    // The save writes a count of 3 and the conditions 1 to 3, closed up without the skipped ones.
    // Keys 4 and 5 stay in the file, but the new count keeps the next restore from reading them.
    const QStringList expected {
        "3",
        "vc_km|2|1002",
        "en_je|6|-100",
        "d_rq|0|2024-03-05",
        "d_rq|0|2024-03-05", // condition 4 is the earlier one, not read again
        "vc_other|1|b",
    };
    // Read once the dialog has closed, in the form of the expected list: first the count, then
    // field, code and value of each condition.
    QStringList file { IniValue("iCount") };
    for (int q = 1; q <= 5; ++q) {
        file << IniValue(QStringLiteral("FieldName%1").arg(q)) + u'|'
                + IniValue(QStringLiteral("FieldTJ%1").arg(q)) + u'|'
                + IniValue(QStringLiteral("FieldValue%1").arg(q));
    }
    EXPECT_EQ(file, expected);
    EXPECT_EQ(Shown(), "100202") << "the find used the rows as confirmed, the unticked date compared empty";
}

TEST_F(SelectForm, WithoutTheIniFileNothingIsRestoredOrSaved)
{
    ShowAndLoad();
    // The find itself works as usual without the file, so only the saving is left out.
    FindWith({ { "科目代码", "开头是", "1002" } });
    EXPECT_EQ(Shown(), "1002,100201,100202");
    // Confirming the dialog must not create the file either.
    EXPECT_FALSE(QFile::exists(IniFilename));
}

} // namespace
