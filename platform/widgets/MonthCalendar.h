#pragma once

#include "platform/widgets/DateTimePicker.h"

#include <QCalendarWidget>

// A month calendar: a month sheet on which the user picks a day.
class TMonthCalendar : public QCalendarWidget, public TCommonCalendar
{
    Q_OBJECT
    QL_WINCONTROL_PROPERTIES
    QL_COLOR_PROPERTIES
    Q_PROPERTY(QDateTime DateTime READ DateTime WRITE SetDateTime)
public:
    explicit TMonthCalendar(QWidget* owner = nullptr);

    QDateTime DateTime() const override { return QDateTime(selectedDate(), QTime(0, 0)); }
    void SetDateTime(const QDateTime& value) override { setSelectedDate(value.date()); }

    TNotifyEvent OnClick;
};
