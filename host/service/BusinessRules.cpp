/*
 * Turns a value, a stored row or a constraint name into the rule it concerns and the Chinese text
 * a person reads about it. One table holds each rule's constraint name and general description,
 * and lookups go through it by rule or by name. The check functions return the first broken rule;
 * the require functions hand that rule to refusal and throw its text, while violationNotice only
 * reports rules already found broken. No state is kept between calls.
 */
#include "host/service/BusinessRules.h"

#include "platform/core/Errors.h"
#include "platform/core/Gbk.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

namespace BusinessRules {

namespace {

struct RuleText
{
    Rule rule;
    const char* name;
    const char* description;
};

// In the order of enum Rule.
const RuleText kRules[] = {
    { Rule::AccountCodeEmpty, "kmdm_km_empty", "科目代码不能为空" },
    { Rule::AccountCodeEdges, "kmdm_km_edges", "科目代码首尾不能有空格" },
    { Rule::AccountCodeControl, "kmdm_km_control", "科目代码不能含有换行符等控制字符" },
    { Rule::AccountCodeGbk, "kmdm_km_gbk", "科目代码不能含有 GBK 字符集无法表示的字符" },
    { Rule::AccountCodeLength, "kmdm_km_length", "科目代码不能超过 15 个字节" },
    { Rule::AccountLevel, "kmdm_jb_negative", "科目级别不能为负数" },
    { Rule::CategoryNumber, "ywlb_bh_negative", "业务类别编号不能为负数" },
    { Rule::CategoryNameEmpty, "ywlb_mc_empty", "业务类别名称不能为空" },
    { Rule::CategoryNameLength, "ywlb_mc_length", "业务类别名称不能超过 3000 个字符" },
    { Rule::CategoryNameGbk, "ywlb_mc_gbk", "业务类别名称不能含有 GBK 字符集无法表示的字符" },
    { Rule::CategoryNameUnique, "ywlb_mc_unique", "业务类别名称不能重复" },
    { Rule::RecordInCategoryZero, "kmsx_ywlb_check", "业务类别「全部」下不能有记录" },
    { Rule::SchemaVersionOneRow, "ql_schema_version_one_row", "数据库版本表 ql_schema_version 只能有一行" },
};
// textOf indexes the table by the enum's value, so a new rule needs its row at the same position.
// This stops a missing row at compile time, but two swapped rows still compile.
static_assert(std::size(kRules) == size_t(Rule::SchemaVersionOneRow) + 1);

const RuleText& textOf(Rule rule)
{
    return kRules[size_t(rule)];
}

bool isControl(QChar c)
{
    // The Unicode category Cc, which takes in tab, line feed and U+007F but not the ordinary
    // space.
    return c.category() == QChar::Other_Control;
}

bool gbkHolds(const QString& text)
{
    qsizetype unrepresentable = 0;
    Gbk::fromUnicode(text, &unrepresentable);
    return unrepresentable == 0;
}

} // namespace

const char* constraintName(Rule rule)
{
    return textOf(rule).name;
}

std::optional<Rule> ruleNamed(std::string_view constraint)
{
    for (const RuleText& text : kRules) {
        if (constraint == text.name)
            return text.rule;
    }
    return std::nullopt;
}

QString description(Rule rule)
{
    return QString::fromUtf8(textOf(rule).description);
}

std::optional<Rule> checkAccountCode(const QString& code)
{
    if (code.trimmed().isEmpty())
        return Rule::AccountCodeEmpty;
    // Only U+0020 counts here: " 1001" is refused at this step, while a code that starts with a
    // tab goes on to the control check below.
    if (code.startsWith(u' ') || code.endsWith(u' '))
        return Rule::AccountCodeEdges;
    if (std::any_of(code.begin(), code.end(), isControl))
        return Rule::AccountCodeControl;
    // The module carries account codes in code page 936: a character it
    // cannot hold would come back as "?", and the record could then be
    // neither found, edited nor deleted.
    if (!gbkHolds(code))
        return Rule::AccountCodeGbk;
    // Bytes, not characters: a Chinese character takes two in GBK, so seven of them and a digit
    // make 15 and fit, while eight make 16 and do not.
    if (Gbk::byteLength(code) > kMaxAccountBytes)
        return Rule::AccountCodeLength;
    return std::nullopt;
}

std::optional<Rule> checkCategoryName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return Rule::CategoryNameEmpty;
    // Characters as the databases count them: a pair of surrogates is one.
    if (name.toUcs4().size() > kMaxCategoryChars)
        return Rule::CategoryNameLength;
    // The module shows names in code page 936: "股票😀" would reach the user
    // as "股票?".
    if (!gbkHolds(name))
        return Rule::CategoryNameGbk;
    return std::nullopt;
}

QString refusal(Rule rule, const QString& value)
{
    // Without a default label, a compiler that warns about unhandled enum values can point out a
    // rule added without a text; the return after the switch then gives the general description.
    switch (rule) {
    case Rule::AccountCodeEmpty:
    case Rule::CategoryNameEmpty:
    case Rule::RecordInCategoryZero:
    case Rule::SchemaVersionOneRow:
        return description(rule);
    case Rule::AccountCodeEdges:
        return QStringLiteral("科目代码「%1」首尾不能有空格").arg(value);
    case Rule::AccountCodeControl:
        return QStringLiteral("科目代码「%1」含有换行符等控制字符").arg(value);
    case Rule::AccountCodeGbk:
        return QStringLiteral("科目代码「%1」含有 GBK 字符集无法表示的字符").arg(value);
    case Rule::AccountCodeLength:
        return QStringLiteral("科目代码「%1」超过 %2 个字节").arg(value).arg(kMaxAccountBytes);
    case Rule::AccountLevel:
        return QStringLiteral("科目级别「%1」不能为负数").arg(value);
    case Rule::CategoryNumber:
        return QStringLiteral("业务类别编号「%1」不能为负数").arg(value);
    // Gives the count instead of quoting a name of more than 3000 characters, and counts in UCS-4
    // as checkCategoryName does, so that both agree.
    case Rule::CategoryNameLength:
        return QStringLiteral("业务类别名称有 %1 个字符，不能超过 %2 个")
            .arg(value.toUcs4().size())
            .arg(kMaxCategoryChars);
    case Rule::CategoryNameGbk:
        return QStringLiteral("业务类别名称「%1」含有 GBK 字符集无法表示的字符，请改用其他字符").arg(value);
    case Rule::CategoryNameUnique:
        return QStringLiteral("已有名为「%1」的业务类别").arg(value);
    }
    return description(rule);
}

void requireCategory(qint64 number, const QString& name)
{
    if (number < 0)
        throw EDatabaseError(refusal(Rule::CategoryNumber, QString::number(number)));
    if (const std::optional<Rule> broken = checkCategoryName(name))
        throw EDatabaseError(refusal(*broken, name));
}

void requireAccount(const QString& code, int level)
{
    if (const std::optional<Rule> broken = checkAccountCode(code))
        throw EDatabaseError(refusal(*broken, code));
    if (level < 0)
        throw EDatabaseError(refusal(Rule::AccountLevel, QString::number(level)));
}

QString accountRow(const QString& code)
{
    // A line break in a code would break the notice's lines.
    QString shown;
    // A line feed after 1001 gives 1001[U+000A]: the character's number is padded to four
    // hexadecimal digits.
    for (const QChar c : code)
        shown += isControl(c) ? QStringLiteral("[U+%1]").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper()
                              : QString(c);
    return QStringLiteral("科目代码「%1」").arg(shown);
}

QString categoryRow(qint64 number)
{
    return QStringLiteral("业务类别编号 %1").arg(number);
}

QString violationNotice(const QList<Violation>& violations)
{
    if (violations.isEmpty())
        return QString();
    // A box shows a few lines well; the set-up's report is for the same reader.
    constexpr qsizetype kShown = 20;
    QStringList lines;
    // first() needs a count within the list, hence the minimum. Of 25 violations 20 are listed,
    // the line after them says 5 more, and the heading still says 25.
    for (const Violation& violation : violations.first(std::min(kShown, violations.size())))
        lines.append(QStringLiteral("%1：%2").arg(violation.row, description(violation.rule)));
    if (violations.size() > kShown)
        lines.append(QStringLiteral("……（另有 %1 行）").arg(violations.size() - kShown));
    // The joined lines go in last, so that a percent sign and digit inside a stored code are not
    // taken for a placeholder.
    return QStringLiteral("数据库中有 %1 行数据不符合规则，可能是其他程序写入的（本程序未作任何改动）：\n%2\n"
                          "请在相应的维护功能中修改这些数据。")
        .arg(violations.size())
        .arg(lines.join(u'\n'));
}

} // namespace BusinessRules
