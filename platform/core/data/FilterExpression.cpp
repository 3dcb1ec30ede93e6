/*
 * Parses a filter text into a flat vector of nodes and tests rows of a RecordStore against it. The
 * Parser reads one token ahead and descends from OR through AND to single comparisons, resolving
 * field names and converting constants as it goes, so that evaluation needs no further parsing.
 * Children are named by their index and added before their parent, which puts the root last;
 * evaluate starts there and stops as soon as a result is settled. A single row is tested directly,
 * while a pass over many rows shares remembered results for each distinct string.
 */
#include "platform/core/data/FilterExpression.h"

#include "platform/core/Errors.h"
#include "platform/core/data/LikePattern.h"
#include "platform/core/data/RecordStore.h"
#include "platform/core/data/TextNumbers.h"

#include <QDateTime>

#include <optional>

namespace {

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Like };

} // namespace

struct FilterExpression::Node
{
    enum class Kind { And, Or, Compare, Like } kind = Kind::Compare;
    std::vector<int> children; // of And and Or
    int field = -1;
    Op op = Op::Eq;
    bool textField = false;
    bool constantNull = false;
    Variant constant; // for fields other than text, of the field's type
    QString text; // for text fields
    std::optional<LikePattern> pattern; // of LIKE
};

namespace {

using Node = FilterExpression::Node;

enum class Tok { End, Name, String, Number, Date, LParen, RParen, Op };

struct Token
{
    Tok kind = Tok::End;
    QString text;
    Op op = Op::Eq;
    qsizetype at = 0;
    bool bracketed = false;
};

// Each parenthesis adds a round of parseOr, parseAnd and parseFactor to the stack, and up to two
// levels of nodes to evaluate, so this limit bounds the recursion of both.
constexpr int maxDepth = 200;
// Each comparison keeps a result per distinct string of its field and is
// tested per row: far more than a person or a program writes would make a
// pass over the rows take minutes.
constexpr int maxComparisons = 1000;

class Parser
{
public:
    // Text, fields and nodes are held by reference and must outlive the parser. Reading the first
    // token here sets up the rule that the parse methods rely on: m_tok is the next token not yet
    // consumed.
    Parser(const QString& text, const QList<FieldDef>& fields, std::vector<Node>& nodes)
        : m_text(text), m_fields(fields), m_nodes(nodes)
    {
        advance();
    }

    int parseAll()
    {
        // parseOr stops at the first token it can't use, so anything left over, as in "A = 1 B =
        // 2", has to be refused here.
        const int root = parseOr(0);
        if (m_tok.kind != Tok::End)
            fail(m_tok.at, QStringLiteral("AND, OR or the end is expected"));
        return root;
    }

private:
    [[noreturn]] void fail(qsizetype at, const QString& what) const
    {
        throw EDatabaseError(
            QStringLiteral("Filter expression '%1': %2 at position %3").arg(m_text, what).arg(at + 1));
    }

    // A bracketed name is never a keyword, which lets a field called Or be written as [Or]. Quoted
    // text is not one either, since its kind is String.
    bool isKeyword(const Token& t, const char* word) const
    {
        return t.kind == Tok::Name && !t.bracketed
            && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        const qsizetype n = m_text.size();
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        m_tok.at = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        if (c == u'(' || c == u')') {
            m_tok.kind = c == u'(' ? Tok::LParen : Tok::RParen;
            ++m_pos;
        } else if (c == u'=' || c == u'<' || c == u'>') {
            m_tok.kind = Tok::Op;
            // At the end of the text d is a null character, which matches neither '>' nor '=', so
            // the one-character operator is taken.
            const QChar d = m_pos + 1 < n ? m_text[m_pos + 1] : QChar();
            // '=' stands alone whatever follows. "=<" therefore becomes two operators, and
            // parseComparison refuses the second because it expects a value.
            if (c == u'=') {
                m_tok.op = Op::Eq;
                m_pos += 1;
            } else if (c == u'<' && d == u'>') {
                m_tok.op = Op::Ne;
                m_pos += 2;
            } else if (d == u'=') {
                m_tok.op = c == u'<' ? Op::Le : Op::Ge;
                m_pos += 2;
            } else {
                m_tok.op = c == u'<' ? Op::Lt : Op::Gt;
                m_pos += 1;
            }
        } else if (c == u'\'') {
            m_tok.kind = Tok::String;
            for (++m_pos;; ++m_pos) {
                if (m_pos >= n)
                    fail(m_tok.at, QStringLiteral("unclosed text literal"));
                if (m_text[m_pos] == u'\'') {
                    // Two apostrophes add one to the text and the literal goes on: 'it''s' gives
                    // it's. Here m_pos moves past the first and the loop's own step past the
                    // second.
                    if (m_pos + 1 < n && m_text[m_pos + 1] == u'\'') {
                        m_tok.text += u'\'';
                        ++m_pos;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                m_tok.text += m_text[m_pos];
            }
        } else if (c == u'#') {
            const qsizetype close = m_text.indexOf(u'#', m_pos + 1);
            if (close < 0)
                fail(m_pos, QStringLiteral("unclosed date literal"));
            m_tok.kind = Tok::Date;
            m_tok.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            m_pos = close + 1;
        } else if (c == u'[') {
            const qsizetype close = m_text.indexOf(u']', m_pos + 1);
            if (close < 0)
                fail(m_pos, QStringLiteral("unclosed '['"));
            m_tok.kind = Tok::Name;
            m_tok.bracketed = true;
            m_tok.text = m_text.mid(m_pos + 1, close - m_pos - 1);
            // Tested before names, so a field name that starts with a digit needs brackets: 2nd
            // would be read as the number 2 followed by the name nd. A sign belongs to the number
            // only when a digit or a point comes right after it.
            m_pos = close + 1;
        } else if (c.isDigit() || c == u'.'
            || ((c == u'-' || c == u'+') && m_pos + 1 < n
                && (m_text[m_pos + 1].isDigit() || m_text[m_pos + 1] == u'.'))) {
            m_tok.kind = Tok::Number;
            qsizetype i = m_pos + 1;
            while (i < n) {
                const QChar d = m_text[i];
                // A sign inside the number is accepted only straight after e or E: "1e-5" is one
                // token, while "5-3" ends after the 5. Malformed runs such as "1.2.3" are still
                // taken whole and left to numberLiteral.
                const bool exponentSign
                    = (d == u'-' || d == u'+') && (m_text[i - 1] == u'e' || m_text[i - 1] == u'E');
                if (!(d.isDigit() || d == u'.' || d == u'e' || d == u'E' || exponentSign))
                    break;
                ++i;
            }
            m_tok.text = m_text.mid(m_pos, i - m_pos);
            m_pos = i;
        } else if (c.isLetterOrNumber() || c == u'_') {
            m_tok.kind = Tok::Name;
            qsizetype i = m_pos;
            while (i < n && (m_text[i].isLetterOrNumber() || m_text[i] == u'_' || m_text[i].isMark()))
                ++i;
            m_tok.text = m_text.mid(m_pos, i - m_pos);
            m_pos = i;
        } else {
            fail(m_pos, QStringLiteral("unexpected '%1'").arg(c));
        }
    }

    int add(Node node)
    {
        m_nodes.push_back(std::move(node));
        return int(m_nodes.size()) - 1;
    }

    // A chain of ORs (or ANDs) is one node with its terms as children, so
    // that evaluation nests only as deep as the parentheses.
    int parseOr(int depth)
    {
        // AND binds closer because each term is read whole by parseAnd. "A=1 OR B=2 AND C=3" adds
        // the comparisons as nodes 0, 1 and 2, the And of 1 and 2 as node 3, and the Or of 0 and 3
        // as node 4. A lone term is returned without a wrapper, so And and Or nodes have at least
        // two children.
        Node node;
        node.kind = Node::Kind::Or;
        node.children.push_back(parseAnd(depth));
        while (isKeyword(m_tok, "OR")) {
            advance();
            node.children.push_back(parseAnd(depth));
        }
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    int parseAnd(int depth)
    {
        Node node;
        node.kind = Node::Kind::And;
        node.children.push_back(parseFactor(depth));
        while (isKeyword(m_tok, "AND")) {
            advance();
            node.children.push_back(parseFactor(depth));
        }
        return node.children.size() == 1 ? node.children.front() : add(std::move(node));
    }

    int parseFactor(int depth)
    {
        if (m_tok.kind == Tok::LParen) {
            if (depth >= maxDepth)
                fail(m_tok.at, QStringLiteral("parentheses nested too deeply"));
            const qsizetype open = m_tok.at;
            advance();
            const int inner = parseOr(depth + 1);
            // When the text simply ends, the error points at the parenthesis left open, which is
            // more useful than the end of the text.
            if (m_tok.kind != Tok::RParen)
                fail(m_tok.kind == Tok::End ? open : m_tok.at, QStringLiteral("')' is expected"));
            advance();
            return inner;
        }
        return parseComparison();
    }

    int parseComparison()
    {
        // Counted over the whole expression, not per level, so 1000 comparisons pass and the next
        // one throws however they are grouped.
        if (++m_comparisons > maxComparisons)
            throw EDatabaseError(QStringLiteral("筛选条件过长：一个筛选表达式最多 %1 个比较，请减少条件。")
                                     .arg(maxComparisons));
        if (m_tok.kind != Tok::Name
            || (!m_tok.bracketed && (isKeyword(m_tok, "AND") || isKeyword(m_tok, "OR")))) {
            fail(m_tok.at, QStringLiteral("a field name is expected"));
        }
        // A copy, because advance overwrites m_tok while the name is still needed for the search
        // and its error message.
        const Token name = m_tok;
        int field = -1;
        // Where two names differ only in case, the first field in the list wins.
        for (qsizetype f = 0; f < m_fields.size(); ++f) {
            if (m_fields[f].name.compare(name.text, Qt::CaseInsensitive) == 0) {
                field = int(f);
                break;
            }
        }
        if (field < 0)
            fail(name.at, QStringLiteral("there is no field '%1'").arg(name.text));
        advance();
        Node node;
        node.field = field;
        const FieldDef& def = m_fields[field];
        node.textField = DataTypes::isText(def.type);
        if (m_tok.kind == Tok::Op) {
            node.op = m_tok.op;
        } else if (isKeyword(m_tok, "LIKE")) {
            node.op = Op::Like;
            node.kind = Node::Kind::Like;
        } else {
            fail(m_tok.at, QStringLiteral("a comparison operator is expected"));
        }
        advance();
        const Token value = m_tok;
        // Only the bare word counts: 'NULL' in quotes is ordinary text. LIKE NULL is refused along
        // with the ordering operators.
        if (isKeyword(value, "NULL")) {
            if (node.op != Op::Eq && node.op != Op::Ne)
                fail(value.at, QStringLiteral("NULL can only be compared with = or <>"));
            node.kind = Node::Kind::Compare;
            node.constantNull = true;
        } else if (value.kind == Tok::String || value.kind == Tok::Number || value.kind == Tok::Date) {
            if (node.kind == Node::Kind::Like)
                node.pattern.emplace(literalText(value));
            else
                bindConstant(node, def, value);
        } else {
            fail(value.at, QStringLiteral("a value is expected"));
        }
        advance();
        return add(std::move(node));
    }

    Variant dateLiteral(const Token& t) const
    {
        // ISO text is tried first, then the slash forms. A leading four-digit year is read as
        // year, month, day; otherwise the month comes first, so 3/4/2024 is 4 March.
        if (const std::optional<double> iso = TextNumbers::parseDate(t.text))
            return Variant::fromOleDate(*iso);
        static const char* const formats[] = { "yyyy/M/d", "yyyy/M/d h:mm:ss", "yyyy/M/d h:mm", "M/d/yyyy",
            "M/d/yyyy h:mm:ss", "M/d/yyyy h:mm", "M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm AP" };
        for (const char* format : formats) {
            const QDateTime dt = QDateTime::fromString(t.text, QLatin1String(format));
            if (dt.isValid())
                return Variant::fromDateTime(dt);
        }
        fail(t.at, QStringLiteral("'%1' is not a date").arg(t.text));
    }

    // Number tokens keep their spelling, so a text field compared with 007 looks for "007" and not
    // "7". Dates are rewritten in the Variant's own text form.
    QString literalText(const Token& t) const
    {
        return t.kind == Tok::Date ? dateLiteral(t).toString() : t.text;
    }

    Variant numberLiteral(const Token& t) const
    {
        // Tried from the exact forms to the inexact one, so that Double is used only for what
        // neither an integer nor a Decimal can take.
        if (const std::optional<qint64> i = TextNumbers::parseInteger(t.text))
            return Variant(*i);
        if (const std::optional<Decimal> d = Decimal::fromString(t.text))
            return Variant(*d);
        if (const std::optional<double> d = TextNumbers::parseDouble(t.text))
            return Variant(*d);
        fail(t.at, QStringLiteral("'%1' is not a number").arg(t.text));
    }

    void bindConstant(Node& node, const FieldDef& def, const Token& t) const
    {
        if (node.textField) {
            node.text = literalText(t);
            return;
        }
        Variant v;
        if (t.kind == Tok::Date)
            v = dateLiteral(t);
        else if (t.kind == Tok::Number)
            v = numberLiteral(t);
        else
            v = Variant(t.text);
        // Constants for number fields are not coerced to the field's type: on an integer field,
        // "Qty > 2.5" really compares with 2.5, so 3 matches and 2 does not. Fields that are
        // neither text nor number do go through coerce, and a failure there ends the parse.
        if (DataTypes::isNumber(def.type) && !v.isNumeric()) {
            // Text compared with a number field is read as a number.
            const std::optional<double> d = TextNumbers::parseDouble(t.text);
            if (!d)
                fail(t.at, QStringLiteral("'%1' does not fit the number field '%2'").arg(t.text, def.name));
            v = numberLiteral(t);
        } else if (!DataTypes::isNumber(def.type)) {
            bool ok = false;
            v = DataTypes::coerce(v, def.type, def.numericScale, &ok);
            if (!ok)
                fail(t.at, QStringLiteral("'%1' does not fit the field '%2'").arg(t.text, def.name));
        }
        node.constant = v;
    }

    const QString& m_text;
    const QList<FieldDef>& m_fields;
    std::vector<Node>& m_nodes;
    qsizetype m_pos = 0;
    Token m_tok;
    int m_comparisons = 0;
};

// Turns a three-way comparison result, negative, zero or positive, into the operator's answer.
// LIKE has no such result and is evaluated by its pattern instead.
bool holds(Op op, int c)
{
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    case Op::Ge:
        return c >= 0;
    case Op::Like:
        break;
    }
    return false;
}

// For a pass over many rows: per node that tests a text field, what the
// test gave for each of the field's strings (0 not yet tested, 1 false,
// 2 true), so that each distinct string is tested once.
using TextResults = std::vector<std::vector<quint8>>;

template<typename Test>
bool textTest(TextResults* results, int index, const Column& column, qsizetype row, Test test)
{
    if (!results)
        return test(column.textAt(row));
    // Kept per node and not per field, since two tests of one field give different answers. The
    // list is sized at the node's first use and indexed by text id, so 100000 rows over 40
    // distinct strings cost at most 40 tests.
    std::vector<quint8>& known = (*results)[size_t(index)];
    if (known.empty())
        known.assign(column.texts().size(), 0);
    quint8& result = known[column.textIdAt(row)];
    if (result == 0)
        result = test(column.textAt(row)) ? 2 : 1;
    return result == 2;
}

bool evaluate(
    const std::vector<Node>& nodes, int index, const RecordStore& store, qsizetype row, TextResults* results)
{
    const Node& node = nodes[size_t(index)];
    switch (node.kind) {
    case Node::Kind::And:
        for (int child : node.children) {
            if (!evaluate(nodes, child, store, row, results))
                return false;
        }
        return true;
    case Node::Kind::Or:
        for (int child : node.children) {
            if (evaluate(nodes, child, store, row, results))
                return true;
        }
        return false;
    case Node::Kind::Like: {
        const Column& column = store.column(node.field);
        if (column.isNull(row))
            return false;
        // Columns of other kinds have no text ids to remember results by, so each row's value is
        // turned into text and matched.
        if (column.kind() == Column::Kind::Text)
            return textTest(
                results, index, column, row, [&](QStringView s) { return node.pattern->matches(s); });
        return node.pattern->matches(column.value(row).toString());
    }
    case Node::Kind::Compare: {
        const Column& column = store.column(node.field);
        // Must come before the Null check below, which would make "= NULL" fail on exactly the
        // rows it looks for. With = a Null row gives true == true; with <> a filled row gives
        // false == false.
        if (node.constantNull)
            return column.isNull(row) == (node.op == Op::Eq);
        // Holds for <> as well: "Code <> 'A'" leaves out rows whose Code is Null.
        if (column.isNull(row))
            return false;
        if (node.textField)
            return textTest(results, index, column, row, [&](QStringView s) {
                // Without regard to case, always: a text with no letters of
                // its own still equals and orders against letters by their
                // folded case ("ẞ" equals "ß", "A" comes after "_" as "a").
                return holds(node.op, s.compare(node.text, Qt::CaseInsensitive));
            });
        return holds(node.op, Variant::compare(column.value(row), node.constant));
    }
    }
    return false;
}

} // namespace

// Defined here because the header only declares Node, and destroying a vector of nodes needs the
// complete type.
FilterExpression::~FilterExpression() = default;

std::shared_ptr<const FilterExpression> FilterExpression::parse(
    const QString& text, const QList<FieldDef>& fields)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    // Owned from the start, so when parsing throws, the half-built nodes are freed and the caller
    // gets no expression.
    std::shared_ptr<FilterExpression> expression(new FilterExpression);
    Parser parser(text, fields, expression->m_nodes);
    // A node is made after its children, so the root is the last one.
    parser.parseAll();
    return expression;
}

bool FilterExpression::matches(const RecordStore& store, qsizetype row) const
{
    // No remembered results for one row: setting up a list as long as the column's distinct
    // strings would cost more than the single test.
    return evaluate(m_nodes, int(m_nodes.size()) - 1, store, row, nullptr);
}

void FilterExpression::keepMatching(const RecordStore& store, std::vector<int>& rows) const
{
    // Lives for this one pass only, because the remembered answers are tied to the store's text
    // ids and must not be reused once its strings change.
    TextResults results(m_nodes.size());
    std::erase_if(
        rows, [&](int row) { return !evaluate(m_nodes, int(m_nodes.size()) - 1, store, row, &results); });
}
