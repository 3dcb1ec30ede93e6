#pragma once

#include "platform/core/Variant.h"
#include "platform/widgets/Control.h"
#include "platform/widgets/Types.h"

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QDateEdit;

// The host's calendar controls: a date that may be absent. `DateValue` is
// the date as a Variant (a date), Null while no date is chosen; writing Null
// clears the choice, writing a date chooses it. `DateTime` is the date shown
// (or last shown) either way. `OnChange` fires when the user changes the date
// or the choice, not when code writes it.
//
// They are windowed controls of their own, not the platform's date-time
// picker or month calendar: code that tells control kinds apart sees them as
// the host's calendars.
class TqlfCommonCalendar : public QWidget, public TWinControl
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QDateTime DateTime READ DateTime WRITE SetDateTime)
    Q_PROPERTY(Variant DateValue READ DateValue WRITE SetDateValue)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
public:
    QDateTime DateTime() const { return m_dateTime; }
    // Chooses the date (a date is then present).
    void SetDateTime(const QDateTime& value);

    Variant DateValue() const;
    // Null or Empty clears the choice; a date, or a value that converts to
    // one, chooses it. Raises QlError for a value that is no date.
    void SetDateValue(const Variant& value);

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);

    TNotifyEvent OnChange;

protected:
    explicit TqlfCommonCalendar(QWidget* parent);
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }

    bool HasDate() const { return m_hasDate; }
    // Sets the date and whether one is chosen; shows it; fires OnChange when
    // byUser and something changed.
    void Choose(const QDateTime& dateTime, bool hasDate, bool byUser);
    // Brings the inner widgets in line with the state.
    virtual void Display() = 0;
    virtual void ReadOnlyChanged() = 0;

private:
    QDateTime m_dateTime;
    bool m_hasDate = true;
    bool m_readOnly = false;
};

// A date picker: a date edit with a drop-down calendar and, when ShowCheckbox
// is on, a tick box in front. `Checked` is whether a date is chosen: unticking
// blanks the date and makes DateValue Null, ticking brings the date back.
// Without the tick box a picker given Null shows no date until the user
// clicks it or types in it, which chooses the date it then shows.
class TqlfDateTimePicker : public TqlfCommonCalendar
{
    Q_OBJECT
    Q_PROPERTY(bool ShowCheckbox READ ShowCheckbox WRITE SetShowCheckbox)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
public:
    explicit TqlfDateTimePicker(QWidget* parent = nullptr);

    bool ShowCheckbox() const { return m_showCheckbox; }
    void SetShowCheckbox(bool value);
    bool Checked() const { return HasDate(); }
    void SetChecked(bool value);
    // The display format in Qt's date format ("yyyy-MM-dd" by default).
    QString Format() const;
    void SetFormat(const QString& value);

    // The text the picker shows: "" while no date is chosen.
    QString DisplayText() const;

    QCheckBox* CheckBox() const { return m_check; }
    QDateEdit* DateEdit() const { return m_edit; }

protected:
    void Display() override;
    void ReadOnlyChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UserEdited();
    void UserTicked(bool ticked);

    QCheckBox* m_check;
    QDateEdit* m_edit;
    bool m_showCheckbox = false;
    bool m_displaying = false;
};

// A month calendar. Writing Null shows the month with no day marked and makes
// DateValue Null until the user picks a day.
class TqlfMonthCalendar : public TqlfCommonCalendar
{
    Q_OBJECT
public:
    explicit TqlfMonthCalendar(QWidget* parent = nullptr);

    QCalendarWidget* Calendar() const { return m_calendar; }

protected:
    void Display() override;
    void ReadOnlyChanged() override;

private:
    QCalendarWidget* m_calendar;
    bool m_displaying = false;
};
