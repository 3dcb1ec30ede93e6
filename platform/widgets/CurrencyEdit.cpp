/*
 * Keeps a number in m_value and derives the shown text from it. Setting the value, the format or
 * the text ends in ShowValue, which picks the formatted or the plain form by m_editing, a flag the
 * focus handlers switch. Typing runs the other way: AcceptEdit checks and regroups the edited
 * text, and the textEdited handler parses it back into m_value. FormatFloat does the off-focus
 * formatting and depends on no widget state.
 */
#include "platform/widgets/CurrencyEdit.h"

#include <QRegularExpression>

#include <cmath>

namespace {

QString GroupThousands(const QString& digits)
{
    QString result;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // at i = 1 and i = 4, giving 1,234,567. The test on i prevents a leading comma.
        if (i > 0 && (n - i) % 3 == 0)
            result += QLatin1Char(',');
        result += digits[i];
    }
    return result;
}

// The number a text stands for, separators ignored; 0 when it is none.
double ParseNumber(const QString& text, bool* ok = nullptr)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    plain = plain.trimmed();
    bool converted = false;
    const double value = plain.toDouble(&converted);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

} // namespace

QString FormatFloat(const QString& format, double value)
{
    const QStringList sections = format.split(QLatin1Char(';'));
    QString section = sections.value(0);
    double shown = value;
    // The negative section supplies its own sign, so the value is passed on as positive. With
    // ",0.00;-,0.00", -1234.5 takes "-" as prefix and comes out as -1,234.50. A missing or empty
    // section falls back to the first.
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        shown = -value;
    } else if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    // The number pattern is the run from the first to the last of 0 # , .
    const int first = int(section.indexOf(QRegularExpression(QStringLiteral("[0#,.]"))));
    // A section without any placeholder is returned as it stands, so a zero section "nil" shows
    // just that word.
    if (first < 0)
        return section;
    int last = first;
    for (int i = first; i < section.size(); ++i) {
        if (QStringLiteral("0#,.").contains(section[i]))
            last = i;
    }
    const QString prefix = section.left(first);
    const QString suffix = section.mid(last + 1);
    const QString pattern = section.mid(first, last - first + 1);
    const int point = int(pattern.indexOf(QLatin1Char('.')));
    const QString intPattern = point < 0 ? pattern : pattern.left(point);
    const QString fracPattern = point < 0 ? QString() : pattern.mid(point + 1);
    const bool thousands = intPattern.contains(QLatin1Char(','));
    // A "0" forces a digit and "#" merely allows one: "#,##0.0#" needs one integer digit and one
    // to two decimals, so 1234.5 becomes 1,234.5.
    const int minInt = int(intPattern.count(QLatin1Char('0')));
    const int maxFrac = int(fracPattern.count(QLatin1Char('0')) + fracPattern.count(QLatin1Char('#')));
    const int minFrac = int(fracPattern.count(QLatin1Char('0')));

    const bool negative = shown < 0;
    QString digits = QString::number(std::fabs(shown), 'f', maxFrac);
    QString intDigits = digits.section(QLatin1Char('.'), 0, 0);
    QString fracDigits = digits.section(QLatin1Char('.'), 1, 1);
    while (fracDigits.size() > minFrac && fracDigits.endsWith(QLatin1Char('0')))
        fracDigits.chop(1);
    // Without a "0" before the point the lone zero disappears: 0.5 in "#.00" gives .50.
    if (intDigits == QLatin1String("0") && minInt == 0)
        intDigits.clear();
    // Padding has to come before grouping so that the added zeros are grouped too: 12 in "0,000"
    // becomes 0012, then 0,012.
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (thousands)
        intDigits = GroupThousands(intDigits);
    QString number = intDigits;
    if (!fracDigits.isEmpty())
        number += QLatin1Char('.') + fracDigits;
    // Checked after rounding, so that -0.001 in the single section "0.00" shows 0.00 without a
    // minus.
    const bool allZero = !number.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative && !allZero ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

TCurrencyEdit::TCurrencyEdit(QWidget* owner) : TLineEditBase(owner)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Qt emits textEdited for user edits and not for setText. Halfway input such as "-" parses as
    // 0.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { m_value = ParseNumber(text); });
    ShowValue();
}

double TCurrencyEdit::Value() const
{
    return m_value;
}

void TCurrencyEdit::SetValue(double value)
{
    m_value = value;
    ShowValue();
}

void TCurrencyEdit::SetDisplayFormat(const QString& value)
{
    m_displayFormat = value;
    ShowValue();
}

void TCurrencyEdit::SetText(const QString& value)
{
    // Text that is no number sets the value to 0.
    SetValue(ParseNumber(value));
}

void TCurrencyEdit::ShowValue()
{
    if (!m_editing) {
        SetTextByCode(FormatFloat(m_displayFormat, m_value));
        return;
    }
    // Rounding affects the text alone: 1.239 shows as 1.24 with two places, while m_value stays
    // 1.239 until the user edits.
    QString plain = QString::number(m_value, 'f', m_decimalPlaces);
    // Trailing zeros go only if there is a point; otherwise 1200 with no decimal places would
    // shrink to 12.
    if (plain.contains(QLatin1Char('.'))) {
        while (plain.endsWith(QLatin1Char('0')))
            plain.chop(1);
        if (plain.endsWith(QLatin1Char('.')))
            plain.chop(1);
    }
    // AcceptEdit is reused for its grouping, which rewrites plain in place; the caret position is
    // discarded.
    if (m_formatOnEditing) {
        int pos = int(plain.size());
        AcceptEdit(plain, pos);
    }
    SetTextByCode(plain);
}

void TCurrencyEdit::focusInEvent(QFocusEvent* event)
{
    // The flag must change before ShowValue reads it, and the text is replaced before the base
    // class handles the focus, so its selection or caret work applies to the plain number.
    m_editing = true;
    ShowValue();
    TLineEditBase::focusInEvent(event);
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    m_editing = false;
    ShowValue();
    TLineEditBase::focusOutEvent(event);
}

bool TCurrencyEdit::AcceptEdit(QString& text, int& pos)
{
    // What the user typed, without separators, and where the caret is in it.
    const int digitsBefore = int(text.left(pos).remove(QLatin1Char(',')).size());
    QString plain = text;
    plain.remove(QLatin1Char(','));
    // Unfinished input has to pass, so the empty text, "-" and "5." all match.
    static const QRegularExpression allowed(QStringLiteral("^-?[0-9]*(\\.[0-9]*)?$"));
    if (!allowed.match(plain).hasMatch())
        return false;
    const int point = int(plain.indexOf(QLatin1Char('.')));
    // With two places "1.234" has 5 - 1 - 1 = 3 decimals and is refused, leaving text and pos
    // untouched.
    if (point >= 0 && plain.size() - point - 1 > m_decimalPlaces)
        return false;
    if (m_formatOnEditing) {
        // The sign is split off because GroupThousands counts every character as a digit and would
        // turn "-123" into "-,123".
        const bool negative = plain.startsWith(QLatin1Char('-'));
        QString intPart
            = plain.mid(negative ? 1 : 0, (point < 0 ? plain.size() : point) - (negative ? 1 : 0));
        const QString rest = point < 0 ? QString() : plain.mid(point);
        text = (negative ? QStringLiteral("-") : QString()) + GroupThousands(intPart) + rest;
        // Put the caret after the same number of typed characters.
        int seen = 0;
        // Typing 4 after 123 gives four characters before the caret; in "1,234" the fourth one
        // that is not a comma ends at position 5.
        pos = 0;
        while (pos < text.size() && seen < digitsBefore) {
            if (text[pos] != QLatin1Char(','))
                ++seen;
            ++pos;
        }
    } else {
        text = plain;
        pos = digitsBefore;
    }
    // The base class has the last word, and it sees the text already regrouped or stripped of
    // separators.
    return TLineEditBase::AcceptEdit(text, pos);
}
