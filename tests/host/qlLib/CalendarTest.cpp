/*
 * Drives the date picker and the month calendar as a user does, with clicks and keys on a form
 * that is really on screen, and compares the date they then hold. One fixture template serves both
 * controls: it creates the control, hooks its change event and counts the calls. The tests lean on
 * that count to tell user input, which raises a change, from writes by code, which raise none. A
 * null Variant stands for no date throughout.
 */
#include "module/host/Qlcalendar.h"

#include "platform/core/Errors.h"
#include "platform/widgets/Form.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QTest>

namespace {

// Midnight, so that a date read back from a control, which has no time of day, can compare equal.
const QDateTime kMarch5(QDate(2024, 3, 5), QTime(0, 0));

// A form with the control on screen, and a count of OnChange calls.
template<typename Calendar> class CalendarFixture : public ::testing::Test
{
protected:
    // Runs before each test, so each starts with a new form, a new control and a count of zero.
    void SetUp() override
    {
        form.SetBounds(0, 0, 400, 300);
        calendar = new Calendar(&form);
        // Hooked up before anything is written to the control, so a change raised by the tests'
        // own writes would be counted too.
        calendar->OnChange = TNotifyEvent::of<&CalendarFixture::Changed>(this);
        form.Show();
        // Clicks and focus need a window that is really shown, so a test does not start without
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void Changed(QObject* sender)
    {
        // The event has to name the control itself as the sender, not one of the widgets inside
        // it.
        EXPECT_EQ(sender, calendar);
        ++changes;
    }

    TForm form;
    // Created in SetUp with the form passed to it; the fixture does not delete it.
    Calendar* calendar = nullptr;
    int changes = 0;
};

using DatePicker = CalendarFixture<TqlfDateTimePicker>;
using MonthCalendar = CalendarFixture<TqlfMonthCalendar>;

TEST_F(DatePicker, UntickingTheBoxMakesTheDateNullAndTickingBringsItBack)
{
    // Without this there is no tick box to click further down.
    calendar->SetShowCheckbox(true);
    calendar->SetDateValue(Variant::fromDateTime(kMarch5));
    EXPECT_EQ(changes, 0) << "code that writes the date raises no change";
    EXPECT_TRUE(calendar->Checked());
    EXPECT_EQ(calendar->DisplayText(), QStringLiteral("2024-03-05"));

    // Unticking is a user change: the value goes null, the text goes blank and the edit is
    // disabled, all for a single OnChange.
    QTest::mouseClick(calendar->CheckBox(), Qt::LeftButton);
    EXPECT_FALSE(calendar->Checked());
    EXPECT_TRUE(calendar->DateValue().isNull());
    EXPECT_EQ(calendar->DisplayText(), QString());
    EXPECT_FALSE(calendar->DateEdit()->isEnabled());
    EXPECT_EQ(changes, 1);

    QTest::mouseClick(calendar->CheckBox(), Qt::LeftButton);
    EXPECT_TRUE(calendar->Checked());
    // The picker keeps the date while it is unticked, so ticking needs no new entry and March 5
    // returns.
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5));
    EXPECT_EQ(calendar->DisplayText(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(changes, 2);
}

TEST_F(DatePicker, ClickingTheTextLeavesTheDateAlone)
{
    // A regression guard: a click in the text of a pop-up date edit stepped
    // the year back.
    calendar->SetDateValue(Variant::fromDateTime(kMarch5));
    // The point lies near the left edge, in the text and away from the button at the right.
    QTest::mouseClick(calendar->DateEdit(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5));
    EXPECT_EQ(changes, 0);
}

TEST_F(DatePicker, TypingChangesTheDate)
{
    calendar->SetDateValue(Variant::fromDateTime(kMarch5));
    calendar->DateEdit()->setFocus();
    // End puts the cursor in the last section of 2024-03-05, the day, so Up steps March 5 to March
    // 6 and not the month or year.
    QTest::keyClick(calendar->DateEdit(), Qt::Key_End);
    QTest::keyClick(calendar->DateEdit(), Qt::Key_Up);

    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5.addDays(1)));
    EXPECT_EQ(changes, 1);
}

TEST_F(DatePicker, WritingNullBlanksTheDateUntilTheUserChoosesOne)
{
    // A real date goes in first, so there is one for the click below to bring back after the null.
    calendar->SetDateValue(Variant::fromDateTime(kMarch5));
    calendar->SetDateValue(Variant::null());
    EXPECT_TRUE(calendar->DateValue().isNull());
    EXPECT_FALSE(calendar->Checked());
    EXPECT_EQ(calendar->DisplayText(), QString());
    EXPECT_EQ(changes, 0);

    // Without a tick box the picker stays usable: clicking it chooses the
    // date it then shows.
    QTest::mouseClick(calendar->DateEdit(), Qt::LeftButton);
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5));
    EXPECT_EQ(calendar->DisplayText(), QStringLiteral("2024-03-05"));
    EXPECT_EQ(changes, 1);
}

TEST_F(DatePicker, ValuesItAccepts)
{
    // Text in year-month-day form is taken as well as a date Variant, and both read back as the
    // same value.
    calendar->SetDateValue(Variant(QStringLiteral("2024-03-05")));
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5));
    calendar->SetDateValue(Variant());
    EXPECT_TRUE(calendar->DateValue().isNull()) << "Empty counts as no date";
    // The picker holds no date at this point, so this also shows that writing a date-time ticks it
    // again.
    calendar->SetDateTime(kMarch5.addDays(3));
    EXPECT_TRUE(calendar->Checked());
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5.addDays(3)));

    // Text that is no date throws, rather than counting as no date the way an empty Variant does.
    EXPECT_THROW(calendar->SetDateValue(Variant(QStringLiteral("明天"))), QlError);
    EXPECT_THROW(calendar->SetDateValue(Variant(1e12)), QlError) << "far beyond any calendar";
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5.addDays(3)))
        << "a refused value changes nothing";

    // Through the property system, as code that reads controls by name does.
    calendar->SetDateValue(Variant::fromDateTime(QDateTime(QDate(1600, 1, 2), QTime(0, 0))));
    EXPECT_EQ(calendar->DisplayText(), QStringLiteral("1600-01-02")) << "an early date still shows";
    calendar->SetDateTime(QDateTime());
    EXPECT_TRUE(calendar->DateValue().isNull()) << "an invalid date-time is no date";

    // setProperty answers true only for a property the class declares, so this also proves that
    // DateValue is declared and takes a Variant.
    EXPECT_TRUE(calendar->setProperty("DateValue", QVariant::fromValue(Variant::null())));
    EXPECT_TRUE(calendar->property("DateValue").template value<Variant>().isNull());
    EXPECT_TRUE(calendar->property("ReadOnly").isValid());
}

TEST_F(DatePicker, ReadOnlyIgnoresKeysAndTheBox)
{
    // The box has to be visible and the date set before the control is locked, so that the input
    // below has something to change.
    calendar->SetShowCheckbox(true);
    calendar->SetDateValue(Variant::fromDateTime(kMarch5));
    calendar->SetReadOnly(true);

    // The same keys move the date to March 6 in a picker that is not read-only.
    calendar->DateEdit()->setFocus();
    QTest::keyClick(calendar->DateEdit(), Qt::Key_End);
    QTest::keyClick(calendar->DateEdit(), Qt::Key_Up);
    QTest::mouseClick(calendar->CheckBox(), Qt::LeftButton);

    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5));
    EXPECT_EQ(changes, 0);
}

TEST_F(MonthCalendar, NullUntilTheUserPicksADay)
{
    calendar->SetDateValue(Variant::fromDateTime(kMarch5));
    // The inner Qt calendar has to follow the value written to the control around it.
    EXPECT_EQ(calendar->Calendar()->selectedDate(), kMarch5.date());
    calendar->SetDateValue(Variant::null());
    EXPECT_TRUE(calendar->DateValue().isNull());
    EXPECT_EQ(changes, 0);

    // Qt gives the day grid inside QCalendarWidget this object name; keys must go to the grid, as
    // it handles the arrows.
    QWidget* days = calendar->Calendar()->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    days->setFocus();
    QTest::keyClick(days, Qt::Key_Right);

    // Right moved on from March 5, the day selected before the null was written, and picking a day
    // ended the null state with one change.
    EXPECT_EQ(calendar->DateValue(), Variant::fromDateTime(kMarch5.addDays(1)));
    EXPECT_EQ(changes, 1);
}

} // namespace
