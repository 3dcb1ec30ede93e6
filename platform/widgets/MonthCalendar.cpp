/*
 * Passes the calendar's clicked signal on to OnClick when a handler is assigned.
 */
#include "platform/widgets/MonthCalendar.h"

TMonthCalendar::TMonthCalendar(QWidget* owner) : QCalendarWidget(owner), TCommonCalendar(this)
{
    connect(this, &QCalendarWidget::clicked, this, [this] {
        if (OnClick.assigned())
            OnClick(this);
    });
}
