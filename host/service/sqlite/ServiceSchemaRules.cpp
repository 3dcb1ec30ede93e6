/*
 * Writes the business rules into the schema as triggers and finds stored rows that already break
 * them. triggers() joins a table of SQL conditions with BusinessRules' names and texts into
 * trigger SQL for inserts and updates. violations() reads the chart, the categories and the
 * records, and lets BusinessRules judge codes and names again in C++. Both label a broken rule
 * with the same BusinessRules::Rule, so a condition changed on one side needs its counterpart
 * changed too.
 */
#include "host/service/sqlite/ServiceSchemaRules.h"

#include "host/service/sqlite/SqliteDatabase.h"

#include <QHash>
#include <QString>

#include <string_view>

namespace {

struct TriggerRule
{
    // Gives the abort message its constraint name and its description.
    BusinessRules::Rule rule;
    const char* table;
    // Holds for the row written (NEW). The triggers run after the write, so
    // that NEW holds the number SQLite gives a row written without one.
    const char* holds;
};

// Within a trigger the conditions run in this order and the first broken one ends the statement: a
// code of one blank is reported as empty, not as having a blank at its edge. The uniqueness
// condition leaves out the row's own number, because the row is already in the table when the
// trigger runs.
const TriggerRule kTriggerRules[] = {
    { BusinessRules::Rule::AccountCodeEmpty, "kmdm", "trim(NEW.vc_km) <> ''" },
    { BusinessRules::Rule::AccountCodeEdges, "kmdm",
        "substr(NEW.vc_km, 1, 1) <> ' ' AND substr(NEW.vc_km, -1) <> ' '" },
    { BusinessRules::Rule::AccountCodeControl, "kmdm",
        "NEW.vc_km NOT GLOB '*[' || char(1) || '-' || char(31) || char(127) || '-' || char(159) || ']*'" },
    { BusinessRules::Rule::AccountCodeLength, "kmdm", "length(NEW.vc_km) <= 15" },
    { BusinessRules::Rule::AccountLevel, "kmdm", "NEW.l_jb >= 0" },
    { BusinessRules::Rule::CategoryNumber, "ywlb", "NEW.l_bh >= 0" },
    { BusinessRules::Rule::CategoryNameEmpty, "ywlb", "trim(NEW.vc_mc) <> ''" },
    { BusinessRules::Rule::CategoryNameLength, "ywlb", "length(NEW.vc_mc) <= 3000" },
    { BusinessRules::Rule::CategoryNameUnique, "ywlb",
        "NOT EXISTS (SELECT 1 FROM ywlb o WHERE o.vc_mc = NEW.vc_mc AND o.l_bh <> NEW.l_bh)" },
    { BusinessRules::Rule::RecordInCategoryZero, "kmsx", "NEW.l_ywlb <> 0" },
};

} // namespace

namespace ServiceSchemaRules {

// Makes an insert and an update trigger per table, kmdm_rules_insert for one, with five checks for
// kmdm, four for ywlb and one for kmsx. The SQL runs as one schema step, so a database already
// past that step keeps the triggers it was given.
QByteArray triggers()
{
    QString sql;
    for (const char* table : { "kmdm", "ywlb", "kmsx" }) {
        for (const char* event : { "INSERT", "UPDATE" }) {
            sql += QStringLiteral("CREATE TRIGGER %1_rules_%2 AFTER %3 ON %1 BEGIN\n")
                       .arg(QLatin1String(table), QLatin1String(event).toString().toLower(),
                           QLatin1String(event));
            for (const TriggerRule& rule : kTriggerRules) {
                // The view compares the characters; two plain pointers would compare addresses.
                if (std::string_view(rule.table) != table)
                    continue;
                // The message is a literal of the program's own texts.
                const QString message
                    = QStringLiteral("%1：%2").arg(QLatin1String(BusinessRules::constraintName(rule.rule)),
                        BusinessRules::description(rule.rule));
                // For a level of -1 the condition NEW.l_jb >= 0 is false, so the WHERE lets the
                // RAISE run and the write is undone. The message stands between single quotes and
                // so must contain none.
                sql += QStringLiteral("    SELECT RAISE(ABORT, '%1') WHERE NOT (%2);\n")
                           .arg(message, QLatin1String(rule.holds));
            }
            sql += QStringLiteral("END;\n");
        }
    }
    return sql.toUtf8();
}

QList<BusinessRules::Violation> violations(SqliteDatabase& db)
{
    using BusinessRules::Rule;
    QList<BusinessRules::Violation> found;
    // A code of 1 to 15 printable ASCII characters other than the blank
    // keeps every rule of a code: only the others are checked one by one, so
    // that SQLite alone reads a chart of many accounts.
    SqliteStatement accounts(db,
        "SELECT vc_km, l_jb FROM kmdm WHERE l_jb < 0 OR length(vc_km) NOT BETWEEN 1 AND 15 "
        "OR vc_km GLOB '*[^!-~]*' ORDER BY vc_km");
    // A row selected here is only a suspect: a code with Chinese characters fails the ASCII filter
    // yet may pass checkAccountCode(). A row with a bad code and a negative level is reported
    // twice.
    while (accounts.step()) {
        const QString code = accounts.columnText(0);
        if (const std::optional<Rule> broken = BusinessRules::checkAccountCode(code))
            found.append({ *broken, BusinessRules::accountRow(code) });
        if (accounts.columnInt(1) < 0)
            found.append({ Rule::AccountLevel, BusinessRules::accountRow(code) });
    }
    QHash<QString, qint64> firstWithName;
    SqliteStatement categories(db, "SELECT l_bh, vc_mc FROM ywlb ORDER BY l_bh");
    // Categories come in number order, so the lowest number keeps a shared name: of 3 and 7 with
    // one name, 7 is reported.
    while (categories.step()) {
        const qint64 number = categories.columnInt(0);
        const QString name = categories.columnText(1);
        if (number < 0)
            found.append({ Rule::CategoryNumber, BusinessRules::categoryRow(number) });
        if (const std::optional<Rule> broken = BusinessRules::checkCategoryName(name))
            found.append({ *broken, BusinessRules::categoryRow(number) });
        if (firstWithName.contains(name))
            found.append({ Rule::CategoryNameUnique, BusinessRules::categoryRow(number) });
        else
            firstWithName.insert(name, number);
    }
    // Records are named by their account code, so a code used with several l_jdfx values appears
    // once for each record.
    SqliteStatement inZero(db, "SELECT vc_km FROM kmsx WHERE l_ywlb = 0 ORDER BY vc_km");
    while (inZero.step())
        found.append({ Rule::RecordInCategoryZero, BusinessRules::accountRow(inZero.columnText(0)) });
    return found;
}

} // namespace ServiceSchemaRules
