#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

// The rules on the host's data that the service checks before each write,
// and that each database's schema holds as well, under the rule's name, for
// every other writer (psql, sqlite3, another program). The service checks
// first, so that a person reads the Chinese text; the schema's constraint is
// the guarantee. Written once here, with the texts both the refusals and the
// reports of stored rows that break a rule use.
namespace BusinessRules {

enum class Rule {
    AccountCodeEmpty,
    AccountCodeEdges,
    AccountCodeControl,
    AccountCodeGbk,
    AccountCodeLength,
    AccountLevel,
    CategoryNumber,
    CategoryNameEmpty,
    CategoryNameLength,
    CategoryNameGbk,
    CategoryNameUnique,
    RecordInCategoryZero,
    SchemaVersionOneRow,
};

// The longest account code, in bytes of code page 936 (the record dialog's
// edit counts them so), and the longest category name, in characters.
constexpr int kMaxAccountBytes = 15;
constexpr int kMaxCategoryChars = 3000;

// The rule's constraint (or trigger) name in both schemas, e.g. "kmdm_km_edges".
const char* constraintName(Rule rule);
// The rule named so; none for a constraint of no rule here.
std::optional<Rule> ruleNamed(std::string_view constraint);
// What the rule asks, as a person reads it: "科目代码首尾不能有空格".
QString description(Rule rule);

// The first rule a value breaks; none when it keeps them all. A category's
// uniqueness is the database's to tell.
std::optional<Rule> checkAccountCode(const QString& code);
std::optional<Rule> checkCategoryName(const QString& name);

// The refusal of a value that breaks `rule`, naming the value.
QString refusal(Rule rule, const QString& value);

// The upkeep's checks of a new category and account, all but uniqueness:
// raise EDatabaseError with the refusal of the first rule broken.
void requireCategory(qint64 number, const QString& name);
void requireAccount(const QString& code, int level);

// A stored row that breaks a rule: the rule, and the row as its table's key
// says it ("科目代码「 1001 」").
struct Violation
{
    Rule rule;
    QString row;
};

// The row of a table's key, as Violation::row has it.
QString accountRow(const QString& code);
QString categoryRow(qint64 number);

// A notice for a person of the stored rows that break rules (another
// program wrote them): which rows, which rule each breaks, and that nothing
// of them was changed. Empty for none.
QString violationNotice(const QList<Violation>& violations);

} // namespace BusinessRules
