/*
 * Implements a date-time edit with an optional check box laid over its line edit and a display
 * format translated from the platform's letters. SetFormat and SetKind both end in ApplyFormat,
 * which translates the format and then refreshes the text through textFromDateTime. Date changes
 * and check box toggles meet in Changed, which raises OnChange whether the user or code caused
 * them.
 */
#include "platform/widgets/DateTimePicker.h"

#include <QCheckBox>
#include <QLineEdit>

TDateTimePicker::TDateTimePicker(QWidget* owner) : QDateTimeEdit(owner), TCommonCalendar(this)
{
    UseDropDownCalendar(this);
    // The box is shown only with ShowCheckbox; its state is Checked either way.
    m_checkbox = new QCheckBox(this);
    m_checkbox->setChecked(true);
    m_checkbox->setFocusPolicy(Qt::NoFocus);
    m_checkbox->hide();
    // Connected after setChecked(true), so the initial tick does not run it. While the box is
    // hidden the edit stays enabled whatever Checked says.
    connect(m_checkbox, &QCheckBox::toggled, this, [this] {
        lineEdit()->setEnabled(!m_showCheckbox || Checked());
        Changed();
    });
    setDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    ApplyFormat();
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { Changed(); });
}

void UseDropDownCalendar(QDateTimeEdit* edit)
{
    edit->setCalendarPopup(true);
    edit->setButtonSymbols(QAbstractSpinBox::NoButtons);
}

// Goes through dateTimeChanged, so setting the value already held raises no OnChange.
void TDateTimePicker::SetDateTime(const QDateTime& value)
{
    setDateTime(value);
}

void TDateTimePicker::SetDateMode(TDTDateMode value)
{
    if (value == dmComboBox) {
        UseDropDownCalendar(this);
    } else {
        setCalendarPopup(false);
        setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    }
}

void TDateTimePicker::SetShowCheckbox(bool value)
{
    m_showCheckbox = value;
    m_checkbox->setVisible(value);
    const QSize box = m_checkbox->sizeHint();
    // Keeps the text clear of the box: one 16 wide placed at x 2 ends at 18, and the margin is 18
    // too.
    lineEdit()->setTextMargins(value ? box.width() + 2 : 0, 0, 0, 0);
    m_checkbox->setGeometry(2, (height() - box.height()) / 2, box.width(), box.height());
    lineEdit()->setEnabled(!value || Checked());
}

bool TDateTimePicker::Checked() const
{
    return m_checkbox->isChecked();
}

void TDateTimePicker::SetChecked(bool value)
{
    m_checkbox->setChecked(value);
}

void TDateTimePicker::SetFormat(const QString& value)
{
    m_format = value;
    ApplyFormat();
}

void TDateTimePicker::SetKind(TDateTimeKind value)
{
    m_kind = value;
    ApplyFormat();
}

QString QtDateFormat(const QString& format, TDateTimeKind kind)
{
    if (format.isEmpty())
        return kind == dtkDate ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm:ss");
    QString result;
    // An m means minutes once an hour was seen, until a d or y comes; otherwise it is the month.
    // So "yyyy-mm-dd hh:mm" becomes "yyyy-MM-dd HH:mm".
    bool afterHour = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('m') || c == QLatin1Char('M')) {
            result += afterHour ? QLatin1Char('m') : QLatin1Char('M');
        } else if (c == QLatin1Char('n') || c == QLatin1Char('N')) {
            result += QLatin1Char('m');
        } else if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            result += QLatin1Char('H');
            afterHour = true;
        } else {
            result += c;
            if (c == QLatin1Char('d') || c == QLatin1Char('y'))
                afterHour = false;
        }
    }
    return result;
}

void TDateTimePicker::ApplyFormat()
{
    // Set before any text is made, because textFromDateTime reads it. A blank picker keeps its
    // date and its previous display format.
    m_blank = m_format == QLatin1String("'");
    if (!m_blank)
        setDisplayFormat(QtDateFormat(m_format, m_kind));
    // Redraw the text through textFromDateTime.
    lineEdit()->setText(textFromDateTime(dateTime()));
}

QString TDateTimePicker::textFromDateTime(const QDateTime& value) const
{
    if (m_blank)
        return QString();
    return QDateTimeEdit::textFromDateTime(value);
}

QString TDateTimePicker::DisplayText() const
{
    return lineEdit()->text();
}

void TDateTimePicker::resizeEvent(QResizeEvent* event)
{
    QDateTimeEdit::resizeEvent(event);
    // A hidden box can be left alone, since SetShowCheckbox places it afresh.
    if (m_showCheckbox)
        m_checkbox->move(2, (height() - m_checkbox->height()) / 2);
}

void TDateTimePicker::Changed()
{
    if (OnChange.assigned())
        OnChange(this);
}
