// The Filter expression against a small reference evaluator: the input
// builds rows (addFuzzRows) and an expression of comparisons and LIKE
// patterns joined by AND, OR and parentheses; the rows the record set shows
// must be exactly those the reference accepts.
//
// The reference says what the expression means in the plainest way: text
// ordered as its case-folded form (in UTF-16 code units, as Qt compares
// text without regard to case), LIKE by a table over pattern and text positions, numbers and dates
// by value, Null failing every comparison but = NULL and <> NULL.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzRecords.h"
#include "platform/core/Errors.h"
#include "platform/core/data/RecordStore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QDateTime>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The input's bytes are spent in a fixed order: rows first, then a tree of Node, then the spelling
// of that tree as filter text. The tree is the shared source of both answers: Node::accepts judges
// the stored values directly, while written gives the text that setFilter parses. Expected rows
// are collected before the filter is set, while a position is still the stored row's number, and
// are compared with the bookmarks shown afterwards. The Field values are column positions in
// makeFuzzRecords, so they must follow its order; column 6, the boolean, is never compared.
enum Field { Ywlb = 0, Jdfx = 1, Km = 2, Ywmc = 3, Je = 4, Rq = 5, Bl = 7 };
// The order matters: the values index byOp in holds and ops in written, and comparison draws them
// as numbers. Like stays last so that the range 0 to 5 leaves it out for fields that are not text.
enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

// Folds by code point, so a surrogate pair becomes one element and a lone surrogate stays an
// element of its own.
std::u32string folded(const QString& text)
{
    std::u32string out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.push_back(QChar::toCaseFolded(c));
    }
    return out;
}

// A LIKE pattern as its elements: a character, or 0 for "any text".
std::u32string likeElements(const QString& pattern)
{
    QString literal;
    std::u32string elements;
    // Characters are gathered as UTF-16 units and folded a run at a time, so both halves of a pair
    // are together when folded sees them.
    const auto flush = [&] {
        elements += folded(literal);
        literal.clear();
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // One unit in brackets stands for itself: "[%]" is a percent sign and "[[]" a bracket. A
        // "[" without "]" two places on is an ordinary character.
        if (pattern[i] == u'[' && i + 2 < pattern.size() && pattern[i + 2] == u']') {
            literal += pattern[i + 1];
            i += 2;
        } else if (pattern[i] == u'%' || pattern[i] == u'*') {
            flush();
            elements.push_back(0);
        } else {
            literal += pattern[i];
        }
    }
    flush();
    return elements;
}

bool likeReference(const QString& pattern, const QString& text)
{
    const std::u32string p = likeElements(pattern);
    const std::u32string t = folded(text);
    // can[j]: the pattern's first i elements match the text's first j characters.
    std::vector<char> can(t.size() + 1, 0);
    // Before any element, only the empty start of the text is matched, so an empty pattern accepts
    // only an empty text.
    can[0] = 1;
    for (char32_t element : p) {
        std::vector<char> next(t.size() + 1, 0);
        for (size_t j = 0; j <= t.size(); ++j) {
            // "Any text" takes nothing (can[j]) or one character more (next[j - 1]), which needs j
            // to rise. For "a%" on "AB" the table goes 1,0,0 then 0,1,0 then 0,1,1, and the last
            // entry accepts.
            if (element == 0)
                next[j] = can[j] || (j > 0 && next[j - 1]);
            else
                next[j] = j > 0 && can[j - 1] && t[j - 1] == element;
        }
        can.swap(next);
    }
    return can[t.size()] != 0;
}

// Takes the sign of a three-way comparison. Like must not come here, as byOp has no entry for it;
// accepts handles it first.
bool holds(Op op, int c)
{
    const bool byOp[] = { c == 0, c != 0, c<0, c> 0, c <= 0, c >= 0 };
    return byOp[int(op)];
}

template<typename T> int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Groups use only kind and children; a Compare leaf uses the rest, with its value held both for
// accepts and, in literal, for written.
struct Node
{
    enum class Kind { And, Or, Compare } kind = Kind::Compare;
    std::vector<std::unique_ptr<Node>> children;
    int field = 0;
    Op op = Op::Eq;
    bool null = false;
    QString text; // a text or a pattern
    double number = 0; // a number, or a date's OLE days
    QString literal; // as the expression writes it

    bool accepts(const Recordset& rs, qsizetype row) const
    {
        if (kind != Kind::Compare) {
            for (const auto& child : children) {
                // The first child that settles the group ends it: a false one makes And false, a
                // true one makes Or true. If none does, And holds and Or fails.
                if (child->accepts(rs, row) != (kind == Kind::And))
                    return kind == Kind::Or;
            }
            return kind == Kind::And;
        }
        const Variant value = rs.valueAt(row, field);
        // Must come before the test for a Null value, which would otherwise refuse "= NULL" on the
        // very rows it is meant to accept.
        if (null)
            return value.isNull() == (op == Op::Eq);
        if (value.isNull())
            return false;
        if (field == Km || field == Ywmc) {
            if (op == Op::Like)
                return likeReference(text, value.toString());
            // Compares UTF-16 units, unlike LIKE's code points: U+10428 begins with the unit D801
            // and so sorts before U+E000.
            return holds(op, QString::compare(value.toString().toCaseFolded(), text.toCaseFolded()));
        }
        return holds(op, order(value.toDouble(), number));
    }
};

QString pick(FuzzedDataProvider& in, std::initializer_list<const char16_t*> choices)
{
    // The choices must not be empty, or size() - 1 wraps around. Once the input is used up, the
    // provider returns the lowest value, hence the first choice.
    const size_t i = in.ConsumeIntegralInRange<size_t>(0, choices.size() - 1);
    return QString::fromUtf16(*(choices.begin() + i));
}

QString textOf(FuzzedDataProvider& in, bool pattern)
{
    QString text;
    // No pieces gives an empty text. Pieces may join into a bracket form, such as "[", "a", "]";
    // likeElements reads the joined text, just as the filter does.
    const int pieces = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < pieces; ++i) {
        if (pattern && in.ConsumeBool())
            text += pick(in, { u"%", u"*", u"[%]", u"[*]", u"[a]", u"[[]", u"[" });
        else if (in.ConsumeBool()) // few letters, so that pieces repeat
            text += pick(in, { u"a", u"A", u"b" });
        else
            text += pick(in,
                { u"a", u"A", u"b", u"ABC", u"ß", u"SS", u"s", u"1", u"0", u"10", u"100201", u"股", u"票",
                    u"\U00010400", u"\U00010428", u"\uE000", u"İ", u"i", u"'", u" ", u"_", u"[", u"]" });
    }
    return text;
}

std::unique_ptr<Node> comparison(FuzzedDataProvider& in)
{
    auto node = std::make_unique<Node>();
    static const Field fields[] = { Ywlb, Jdfx, Km, Ywmc, Je, Rq, Bl };
    node->field = fields[in.ConsumeIntegralInRange<size_t>(0, std::size(fields) - 1)];
    const bool text = node->field == Km || node->field == Ywmc;
    node->op = Op(in.ConsumeIntegralInRange(0, text ? 6 : 5));
    if ((node->op == Op::Eq || node->op == Op::Ne) && in.ConsumeIntegralInRange(0, 5) == 0) {
        node->null = true;
        node->literal = pick(in, { u"NULL", u"null", u"Null" });
    } else if (text) {
        node->text = textOf(in, node->op == Op::Like);
        // Quotes are doubled only in the literal; node->text keeps the plain value that accepts
        // compares.
        node->literal = u'\'' + QString(node->text).replace(u'\'', QLatin1String("''")) + u'\'';
    } else if (node->field == Rq) {
        // Half days from 44990 to 45010 span the dates fuzzValue makes, so equality can occur, and
        // noon or midnight is written exactly in whole seconds.
        node->number = 45000.0 + in.ConsumeIntegralInRange(-20, 20) * 0.5;
        node->literal = u'#'
            + Variant::dateTimeFromOleDate(node->number).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
            + u'#';
    } else {
        const int k = in.ConsumeIntegralInRange(-20, 20);
        // Includes the steps fuzzValue uses for its numbers, so literals can equal stored values:
        // k = 2 with 125 and the added 0.25 gives 250.25.
        static const double scales[] = { 1, 3, 65537, 125, 0.5 };
        node->number = k * scales[in.ConsumeIntegralInRange<size_t>(0, std::size(scales) - 1)];
        if (node->field == Je && in.ConsumeBool())
            node->number += 0.25;
        // Every number here is a multiple of 0.25, so two decimals state it exactly and the filter
        // compares with the same value as accepts.
        node->literal = QString::number(node->number, 'f', 2);
    }
    return node;
}

std::unique_ptr<Node> expression(FuzzedDataProvider& in, int depth)
{
    // The depth limit bounds the tree to three levels of groups, at most 64 comparisons. An empty
    // input ends here at once with "l_ywlb=NULL", which only the fixed row 4 meets.
    if (depth >= 3 || in.ConsumeIntegralInRange(0, 2) == 0)
        return comparison(in);
    auto node = std::make_unique<Node>();
    node->kind = in.ConsumeBool() ? Node::Kind::And : Node::Kind::Or;
    const int count = in.ConsumeIntegralInRange(2, 4);
    for (int i = 0; i < count; ++i)
        node->children.push_back(expression(in, depth + 1));
    return node;
}

QString fieldName(FuzzedDataProvider& in, const QString& name)
{
    // The filter has to find a field by its name as defined, in upper case or in brackets.
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return name;
    case 1:
        return name.toUpper();
    default:
        return u'[' + name + u']';
    }
}

QString written(const Node& node, const Recordset& rs, FuzzedDataProvider& in)
{
    if (node.kind == Node::Kind::Compare) {
        static const char* const ops[] = { "=", "<>", "<", ">", "<=", ">=", " like " };
        return fieldName(in, rs.fields()[node.field].name) + QLatin1String(ops[int(node.op)]) + node.literal;
    }
    QStringList parts;
    // Each child gets its own parentheses, so the text means the same tree whatever precedence the
    // filter gives AND and OR.
    for (const auto& child : node.children)
        parts << u'(' + written(*child, rs, in) + u')';
    return parts.join(
        node.kind == Node::Kind::And ? pick(in, { u" AND ", u" and " }) : pick(in, { u" OR ", u" Or " }));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const RecordsetPtr rs = makeFuzzRecords();
    // Eight bytes make one row, one for each field. If the input runs short, addFuzzRows leaves
    // out the incomplete last row.
    const std::vector<uint8_t> rows = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 12) * 8);
    addFuzzRows(*rs, rows.data(), rows.size());
    // Rows whose texts are made of the literals' pieces, so that a pattern
    // meets values where its start repeats before it matches.
    for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        std::vector<Variant> row(size_t(rs->fields().size()), Variant::null());
        row[Km] = Variant(textOf(in, false));
        row[Ywmc] = Variant(textOf(in, false) + textOf(in, false));
        rs->addRow(row);
    }
    std::vector<qsizetype> expected;
    const std::unique_ptr<Node> root = expression(in, 0);
    // Has to run before setFilter, since recordCount and valueAt go by the rows shown.
    for (qsizetype row = 0; row < rs->recordCount(); ++row) {
        if (root->accepts(*rs, row))
            expected.push_back(row);
    }
    const QString text = written(*root, *rs, in);
    try {
        rs->setFilter(text);
    } catch (const EDatabaseError& e) {
        // Printed first because FUZZ_CHECK ends the process and reports only its fixed text.
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        FUZZ_CHECK(false, "a well-formed expression is accepted");
    }
    std::vector<qsizetype> shown;
    for (qsizetype i = 0; i < rs->recordCount(); ++i)
        shown.push_back(qsizetype(rs->bookmarkAt(i).row));
    if (shown != expected) {
        std::fprintf(stderr, "filter: %s\n", qPrintable(text));
        // Goes through the store rather than the shown rows, so that rows the filter wrongly hid
        // are listed too.
        for (qsizetype row = 0; row < qsizetype(rs->storedRowCount()); ++row) {
            QStringList values;
            for (int f = 0; f < rs->fields().size(); ++f)
                values << rs->store().at(row, f).toString();
            const bool isShown = std::find(shown.begin(), shown.end(), row) != shown.end();
            const bool isExpected = std::find(expected.begin(), expected.end(), row) != expected.end();
            std::fprintf(stderr, "row %lld shown %d expected %d: %s\n", (long long)row, isShown, isExpected,
                qPrintable(values.join(u'|')));
        }
    }
    FUZZ_CHECK(shown == expected, "the record set shows the rows the reference accepts");
    return 0;
}
