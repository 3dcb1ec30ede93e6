#pragma once

#include "platform/widgets/Control.h"

#include <QDateTimeEdit>

class QCheckBox;

// The calendar role: a control whose value is a date and time (date-time
// pickers and month calendars).
class TCommonCalendar : public TWinControl
{
public:
    using TWinControl::TWinControl;

    virtual QDateTime DateTime() const = 0;
    virtual void SetDateTime(const QDateTime& value) = 0;
    QDate Date() const { return DateTime().date(); }
    void SetDate(const QDate& value) { SetDateTime(QDateTime(value, QTime(0, 0))); }
};

enum TDateTimeKind { dtkDate, dtkTime };
enum TDTDateMode { dmComboBox, dmUpDown };

// A date-time picker. Format is a display format in the platform's letters
// (yyyy, mm or MM for the month, dd, hh, nn for minutes, ss); empty means the
// short date format (yyyy-MM-dd); the lone apostrophe "'" shows no text at
// all. With ShowCheckbox a check box in front tells whether a date is chosen;
// ticking or clearing it raises OnChange, as a change of the date does.
class TDateTimePicker : public QDateTimeEdit, public TCommonCalendar
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QDateTime DateTime READ DateTime WRITE SetDateTime)
    Q_PROPERTY(bool ShowCheckbox READ ShowCheckbox WRITE SetShowCheckbox)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(QString Format READ Format WRITE SetFormat)
    Q_PROPERTY(TDateTimeKind Kind READ Kind WRITE SetKind)
    Q_PROPERTY(TDTDateMode DateMode READ DateMode WRITE SetDateMode)
public:
    explicit TDateTimePicker(QWidget* owner = nullptr);

    QDateTime DateTime() const override { return dateTime(); }
    void SetDateTime(const QDateTime& value) override;
    bool ShowCheckbox() const { return m_showCheckbox; }
    void SetShowCheckbox(bool value);
    bool Checked() const;
    void SetChecked(bool value);
    QString Format() const { return m_format; }
    void SetFormat(const QString& value);
    TDateTimeKind Kind() const { return m_kind; }
    void SetKind(TDateTimeKind value);
    TDTDateMode DateMode() const { return calendarPopup() ? dmComboBox : dmUpDown; }
    void SetDateMode(TDTDateMode value);

    // The text the picker shows.
    QString DisplayText() const;

    TNotifyEvent OnChange;

protected:
    QPalette::ColorRole ColorRole() const override { return QPalette::Base; }
    QString textFromDateTime(const QDateTime& value) const override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyFormat();
    void Changed();

    QCheckBox* m_checkbox = nullptr;
    QString m_format;
    TDateTimeKind m_kind = dtkDate;
    bool m_showCheckbox = false;
    bool m_blank = false;
};

// Gives a date-time edit a drop-down calendar and no spin buttons. Every
// date edit with a calendar needs both: with the pop-up, Qt 6.4 takes a click
// on the text for a click on the spin box's down button (the two sub-control
// codes are equal) and steps the date back; without spin buttons the click
// only places the cursor. The arrow still opens the calendar and the arrow
// keys still step the date.
void UseDropDownCalendar(QDateTimeEdit* edit);

// Turns a display format in the platform's letters into Qt's.
QString QtDateFormat(const QString& format, TDateTimeKind kind);
