/*
 * Turns the text formats into values without keeping any state. Parse upper-cases a specification,
 * cuts it into items with SplitDelimited and hands number and Boolean values to ParseInteger and
 * ParseBoolean; an item that fails is dropped and the rest still count. NormaliseKeyFields uses
 * the same splitter for key lists, and KeyFieldNames expects the text it returns.
 */
#include "framework/ColumnSpec.h"

#include "module/host/Qlstrutils.h"

#include <climits>

namespace ColumnSpec {

namespace {

bool IsBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// Called before each text[i] is read in SplitDelimited; the size test has to come first, so that
// no index past the end is read.
bool IsEnd(const QString& text, qsizetype i)
{
    return i >= text.size() || text[i].unicode() == 0;
}

bool IsPlainNumber(const QString& text)
{
    // [+-]digits[.digits][E[+-]digits], or with the digits after the point only.
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto digits = [&] {
        const qsizetype from = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i - from;
    };
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    // Counts the digits on both sides of the point together: "5." and ".5" pass, a lone "." does
    // not.
    qsizetype mantissa = digits();
    if (i < n && text[i] == u'.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return false;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == n;
}

} // namespace

QStringList SplitDelimited(const QString& text, QChar separator)
{
    QStringList items;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (!IsEnd(text, i) && IsBlank(text[i]))
            ++i;
    };
    skipBlanks();
    while (!IsEnd(text, i)) {
        QString item;
        // A quote counts only as the first character of an item. Title="My Title" therefore breaks
        // at the blank into TITLE="MY and TITLE", and the second part, having no "=", is lost;
        // "Title=My Title", quoted as a whole, keeps the blank. Without a closing quote the item
        // runs to the end of the text.
        if (text[i] == u'"') {
            ++i;
            while (!IsEnd(text, i)) {
                if (text[i] == u'"') {
                    if (!IsEnd(text, i + 1) && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype from = i;
            while (!IsEnd(text, i) && !IsBlank(text[i]) && text[i] != separator)
                ++i;
            item = text.mid(from, i - from);
        }
        items << item;
        skipBlanks();
        if (!IsEnd(text, i) && text[i] == separator) {
            // Looks at the very next character, before blanks are skipped: "a;" gives "a" and an
            // empty item, but "a; " gives "a" alone.
            if (IsEnd(text, i + 1))
                items << QString();
            ++i;
            skipBlanks();
        }
    }
    return items;
}

QString UpperAscii(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

// Writes the result only on success. The value is not trimmed, and an empty text or a lone sign
// fails.
bool ParseInteger(const QString& value, int* result)
{
    qsizetype i = 0;
    const qsizetype n = value.size();
    bool negative = false;
    if (i < n && (value[i] == u'+' || value[i] == u'-'))
        negative = value[i++] == u'-';
    if (i == n)
        return false;
    qint64 number = 0;
    for (; i < n; ++i) {
        if (value[i] < u'0' || value[i] > u'9')
            return false;
        number = number * 10 + (value[i].unicode() - '0');
        // Checked at each digit, so the 64-bit number cannot overflow however long the text is.
        // 2147483648 itself passes here because it is valid after a minus sign; without one, the
        // range test below refuses it.
        if (number > qint64(1) << 31)
            return false;
    }
    if (negative)
        number = -number;
    if (number < INT_MIN || number > INT_MAX)
        return false;
    *result = int(number);
    return true;
}

bool ParseBoolean(const QString& value, bool* result)
{
    if (value.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        *result = true;
        return true;
    }
    if (value.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        *result = false;
        return true;
    }
    if (!IsPlainNumber(value))
        return false;
    bool ok = false;
    // A number too large for a double, such as 1E999, clears ok and is refused.
    const double number = value.toDouble(&ok);
    if (!ok)
        return false;
    *result = number != 0;
    return true;
}

std::vector<Setting> Parse(const QString& specification)
{
    std::vector<Setting> settings;
    if (specification.isEmpty())
        return settings;
    // One ";" anywhere makes the comma an ordinary character: "width=80;title=a,b" keeps the title
    // "A,B", while "title=a,b" alone gives the title "A" and drops "B".
    const QChar separator = specification.contains(u';') ? u';' : u',';
    for (const QString& item : SplitDelimited(UpperAscii(specification), separator)) {
        const qsizetype equals = item.indexOf(u'=');
        if (equals < 0)
            continue;
        // Blanks around "=" are not tolerated in an unquoted item: "width = 80" is split into
        // three items, and none of them gives a setting.
        const QString key = item.left(equals);
        const QString value = Trim(item.mid(equals + 1));
        if (value.isEmpty())
            continue;
        Setting setting;
        bool valid = false;
        if (key == QLatin1String("WIDTH")) {
            setting.key = Key::Width;
            valid = ParseInteger(value, &setting.number);
        } else if (key == QLatin1String("TITLE")) {
            setting.key = Key::Title;
            setting.text = value;
            valid = true;
        } else if (key == QLatin1String("ALIGNMENT") || key == QLatin1String("ALIGN")) {
            setting.key = Key::Alignment;
            valid = true;
            // Looks for the word anywhere in the value, so "taLeftJustify" also means left. LEFT
            // is tried first and wins if several occur.
            if (value.contains(QLatin1String("LEFT")))
                setting.align = Align::Left;
            else if (value.contains(QLatin1String("RIGHT")))
                setting.align = Align::Right;
            else if (value.contains(QLatin1String("CENTER")))
                setting.align = Align::Center;
            else
                valid = false;
        } else if (key == QLatin1String("WORDWRAP")) {
            setting.key = Key::WordWrap;
            valid = ParseBoolean(value, &setting.flag);
        } else if (key == QLatin1String("CHECKBOX") || key == QLatin1String("CHECKBOXS")) {
            setting.key = Key::CheckBoxes;
            valid = ParseBoolean(value, &setting.flag);
        } else if (key == QLatin1String("AUTOWIDTH")) {
            setting.key = Key::AutoWidth;
            valid = ParseBoolean(value, &setting.flag);
        } else if (key == QLatin1String("INDEX")) {
            setting.key = Key::Index;
            valid = ParseInteger(value, &setting.number);
        }
        if (valid)
            settings.push_back(std::move(setting));
    }
    return settings;
}

QString NormaliseKeyFields(const QString& value)
{
    QString text = Trim(value);
    text.replace(u',', u';').replace(u'|', u';');
    QStringList names;
    for (const QString& name : SplitDelimited(text, u';')) {
        if (!name.isEmpty())
            names << name;
    }
    return names.join(u';');
}

QStringList KeyFieldNames(const QString& normalised)
{
    return normalised.split(u';', Qt::SkipEmptyParts);
}

} // namespace ColumnSpec
