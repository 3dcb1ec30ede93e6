#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The text formats of the list frame, parsed without any widget so that they
// can be tested and fuzzed on their own:
//
// - a column specification, key=value items such as
//   "width=120;title=科目代码;align=left", that sets a grid column's width,
//   title, alignment, word wrap, tick-box display, automatic width and
//   position;
// - the key-field list of a list ("l_ywlb;l_jdfx;vc_km").

namespace ColumnSpec {

// Splits a text into items as a delimited string list does: items end at the
// separator and at white space (codes 1 to 32, and the text ends at a code 0);
// white space around items is skipped; an item that begins with a double quote
// runs to the closing quote, two quotes inside standing for one. Two adjacent
// separators give an empty item between them, and a separator at the very end
// one empty item after it.
QStringList SplitDelimited(const QString& text, QChar separator);

// Upper-cases the letters a to z and nothing else.
QString UpperAscii(const QString& text);

enum class Key { Width, Title, Alignment, WordWrap, CheckBoxes, AutoWidth, Index };
enum class Align { Left, Right, Center };

// One setting of a column specification whose value was valid, in the order
// the items came: applying them in order gives "later items override".
struct Setting
{
    Key key = Key::Width;
    int number = 0; // Width, Index
    bool flag = false; // WordWrap, CheckBoxes, AutoWidth
    Align align = Align::Left; // Alignment
    QString text; // Title
};

// Parses a column specification. Separator ";" when the text holds one,
// otherwise ","; the whole text is upper-cased (ASCII) first, values too.
// Items without "=", with an empty value, with an unknown key, or with a value
// that is not valid for its key (a width that is not an integer, a Boolean
// that is neither a number nor TRUE or FALSE, an alignment naming none of
// LEFT, RIGHT, CENTER) give no setting. Whether an index is in range is for
// the caller, who knows the column count.
std::vector<Setting> Parse(const QString& specification);

// A Boolean value: a number (non-zero is true) or TRUE or FALSE in any case.
bool ParseBoolean(const QString& value, bool* result);
// A decimal integer with an optional sign that fits 32 bits.
bool ParseInteger(const QString& value, int* result);

// The key-field list in its stored form: white space at both ends removed,
// "," and "|" taken as ";", and the names (split as SplitDelimited does, so
// white space inside separates too) joined by ";" with empty names dropped.
// ",a|b," becomes "a;b"; a text of blanks or separators only becomes empty.
QString NormaliseKeyFields(const QString& value);
// The names of a normalised key-field list: its parts between the ";".
QStringList KeyFieldNames(const QString& normalised);

} // namespace ColumnSpec
