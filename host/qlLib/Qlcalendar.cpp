#include "module/host/Qlcalendar.h"

#include "platform/core/Errors.h"
#include "platform/widgets/DateTimePicker.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QTextCharFormat>

namespace {

// The date edit shows no text at its minimum date: that is how a picker with
// no chosen date is blanked. Every later date shows as it is; it is also the
// month calendar's first day, so both controls take the same dates.
const QDate kBlankDate(100, 1, 1);

QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

} // namespace

// --- TqlfCommonCalendar ----------------------------------------------------

TqlfCommonCalendar::TqlfCommonCalendar(QWidget* parent)
    : QWidget(parent), TWinControl(this), m_dateTime(today())
{
}

void TqlfCommonCalendar::SetDateTime(const QDateTime& value)
{
    // An invalid date-time is no date.
    Choose(value, value.isValid(), false);
}

Variant TqlfCommonCalendar::DateValue() const
{
    return m_hasDate ? Variant::fromDateTime(m_dateTime) : Variant::null();
}

void TqlfCommonCalendar::SetDateValue(const Variant& value)
{
    if (value.isNullOrEmpty()) {
        Choose(m_dateTime, false, false);
        return;
    }
    bool ok = false;
    const double days = value.toOleDate(&ok);
    const QDateTime dateTime = ok ? Variant::dateTimeFromOleDate(days) : QDateTime();
    if (!dateTime.isValid() || dateTime.date() <= kBlankDate)
        throw QlError(QStringLiteral("“%1”不是有效的日期").arg(value.toString()));
    Choose(dateTime, true, false);
}

void TqlfCommonCalendar::SetReadOnly(bool value)
{
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    ReadOnlyChanged();
}

void TqlfCommonCalendar::Choose(const QDateTime& dateTime, bool hasDate, bool byUser)
{
    const QDateTime shown = dateTime.isValid() ? dateTime : m_dateTime;
    const bool changed = shown != m_dateTime || hasDate != m_hasDate;
    m_dateTime = shown;
    m_hasDate = hasDate;
    Display();
    if (byUser && changed && OnChange.assigned())
        OnChange(this);
}

// --- TqlfDateTimePicker ----------------------------------------------------

TqlfDateTimePicker::TqlfDateTimePicker(QWidget* parent)
    : TqlfCommonCalendar(parent), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    m_check->setObjectName(QStringLiteral("CheckBox"));
    m_check->setFocusPolicy(Qt::NoFocus);
    m_check->hide();
    m_edit->setObjectName(QStringLiteral("DateEdit"));
    UseDropDownCalendar(m_edit);
    m_edit->setMinimumDate(kBlankDate);
    m_edit->setSpecialValueText(QStringLiteral(" "));
    m_edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    SetBounds(0, 0, 186, 21);

    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_displaying)
            UserEdited();
    });
    connect(m_check, &QCheckBox::toggled, this, [this](bool ticked) {
        if (!m_displaying)
            UserTicked(ticked);
    });
    Display();
}

void TqlfDateTimePicker::SetShowCheckbox(bool value)
{
    m_showCheckbox = value;
    m_check->setVisible(value);
    Display();
}

void TqlfDateTimePicker::SetChecked(bool value)
{
    Choose(DateTime(), value, false);
}

QString TqlfDateTimePicker::Format() const
{
    return m_edit->displayFormat();
}

void TqlfDateTimePicker::SetFormat(const QString& value)
{
    m_edit->setDisplayFormat(value.isEmpty() ? QStringLiteral("yyyy-MM-dd") : value);
    Display();
}

QString TqlfDateTimePicker::DisplayText() const
{
    return Checked() ? m_edit->text() : QString();
}

void TqlfDateTimePicker::Display()
{
    m_displaying = true;
    m_check->setChecked(Checked());
    m_edit->setDate(Checked() ? DateTime().date() : kBlankDate);
    // An unticked box greys the date out, as the platform's picker does; a
    // picker without a box stays usable so that a date can be chosen.
    m_edit->setEnabled(Checked() || !m_showCheckbox);
    m_displaying = false;
}

void TqlfDateTimePicker::ReadOnlyChanged()
{
    m_edit->setReadOnly(ReadOnly());
    m_check->setEnabled(!ReadOnly());
}

bool TqlfDateTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    // A blank picker without a tick box: the first click or key in it
    // chooses the date it then shows, before the edit handles the input.
    if (watched == m_edit && !Checked() && !m_showCheckbox && !ReadOnly()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress)
            Choose(DateTime(), true, true);
    }
    return TqlfCommonCalendar::eventFilter(watched, event);
}

void TqlfDateTimePicker::UserEdited()
{
    const QDate date = m_edit->date();
    if (date == kBlankDate)
        return;
    QDateTime chosen = DateTime();
    chosen.setDate(date);
    Choose(chosen, true, true);
}

void TqlfDateTimePicker::UserTicked(bool ticked)
{
    Choose(DateTime(), ticked, true);
}

// --- TqlfMonthCalendar -----------------------------------------------------

TqlfMonthCalendar::TqlfMonthCalendar(QWidget* parent)
    : TqlfCommonCalendar(parent), m_calendar(new QCalendarWidget(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setGridVisible(true);
    setFocusProxy(m_calendar);
    SetBounds(0, 0, 248, 180);

    // A day is chosen by moving the selection to it (mouse or keys), or by
    // clicking the day already selected while none is chosen.
    const auto choose = [this](QDate date) {
        if (m_displaying || ReadOnly() || !date.isValid())
            return;
        QDateTime chosen = DateTime();
        chosen.setDate(date);
        Choose(chosen, true, true);
    };
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
        [this, choose] { choose(m_calendar->selectedDate()); });
    connect(m_calendar, &QCalendarWidget::clicked, this, choose);
    Display();
}

void TqlfMonthCalendar::Display()
{
    m_displaying = true;
    m_calendar->setSelectedDate(DateTime().date());
    // No day chosen: the selection is drawn like any other day.
    QPalette palette = m_calendar->palette();
    const QPalette base = QWidget::palette();
    palette.setColor(
        QPalette::Highlight, HasDate() ? base.color(QPalette::Highlight) : base.color(QPalette::Base));
    palette.setColor(QPalette::HighlightedText,
        HasDate() ? base.color(QPalette::HighlightedText) : base.color(QPalette::Text));
    m_calendar->setPalette(palette);
    m_displaying = false;
}

void TqlfMonthCalendar::ReadOnlyChanged()
{
    // Read-only: the month can still be browsed, but no day is chosen.
    m_calendar->setSelectionMode(
        ReadOnly() ? QCalendarWidget::NoSelection : QCalendarWidget::SingleSelection);
}
