#include "host/service/postgres/PgSchemaRules.h"

#include "host/service/postgres/PgConnection.h"

#include <QString>
#include <QStringList>

#include <string_view>

namespace {

// Code page 936 is the server's own conversion: a text it cannot hold
// counts -1 bytes.
const char* const kGbkBytes = R"sql(
CREATE FUNCTION ql_gbk_bytes(value text) RETURNS integer
    LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    RETURN octet_length(convert_to(value, 'GBK'));
EXCEPTION WHEN untranslatable_character OR character_not_in_repertoire THEN
    RETURN -1;
END
$$;
)sql";

// A rule the schema holds as a CHECK constraint of the rule's name.
struct CheckRule
{
    BusinessRules::Rule rule;
    const char* table;
    const char* key; // the column that names a row in a report
    const char* check;
};

const CheckRule kCheckRules[] = {
    { BusinessRules::Rule::AccountCodeEmpty, "kmdm", "vc_km", "btrim(vc_km) <> ''" },
    { BusinessRules::Rule::AccountCodeEdges, "kmdm", "vc_km",
        "left(vc_km, 1) <> ' ' AND right(vc_km, 1) <> ' '" },
    { BusinessRules::Rule::AccountCodeControl, "kmdm", "vc_km", "vc_km !~ '[\\x01-\\x1f\\x7f-\\x9f]'" },
    { BusinessRules::Rule::AccountCodeGbk, "kmdm", "vc_km", "ql_gbk_bytes(vc_km) >= 0" },
    { BusinessRules::Rule::AccountCodeLength, "kmdm", "vc_km", "ql_gbk_bytes(vc_km) <= 15" },
    { BusinessRules::Rule::AccountLevel, "kmdm", "vc_km", "l_jb >= 0" },
    { BusinessRules::Rule::CategoryNumber, "ywlb", "l_bh", "l_bh >= 0" },
    { BusinessRules::Rule::CategoryNameEmpty, "ywlb", "l_bh", "btrim(vc_mc) <> ''" },
    { BusinessRules::Rule::CategoryNameLength, "ywlb", "l_bh", "char_length(vc_mc) <= 3000" },
    { BusinessRules::Rule::CategoryNameGbk, "ywlb", "l_bh", "ql_gbk_bytes(vc_mc) >= 0" },
};

// A rule the schema holds as a unique index of the rule's name. An index
// cannot be added NOT VALID: while rows break the rule it is left out, and
// reported; the first upgrade that finds them mended adds it. A name is
// indexed by its digest, as a name of 3,000 characters is longer than an
// index entry may be.
struct UniqueRule
{
    BusinessRules::Rule rule;
    const char* index;
    // The rows, but the first, of each group that breaks the rule.
    const char* duplicates;
};

const UniqueRule kUniqueRules[] = {
    { BusinessRules::Rule::CategoryNameUnique, "CREATE UNIQUE INDEX ywlb_mc_unique ON ywlb (md5(vc_mc))",
        "SELECT l_bh::text FROM (SELECT l_bh, row_number() OVER (PARTITION BY vc_mc ORDER BY l_bh) AS n "
        "FROM ywlb) d WHERE n > 1 ORDER BY l_bh" },
    { BusinessRules::Rule::SchemaVersionOneRow,
        "CREATE UNIQUE INDEX ql_schema_version_one_row ON ql_schema_version ((true))",
        "SELECT n::text FROM (SELECT row_number() OVER () AS n FROM ql_schema_version) r WHERE n > 1" },
};

QString rowOf(const CheckRule& rule, const QString& key)
{
    return std::string_view(rule.key) == "vc_km" ? BusinessRules::accountRow(key)
                                                 : BusinessRules::categoryRow(key.toLongLong());
}

// The rows that break a check rule.
QStringList brokenBy(PgConnection& db, const CheckRule& rule)
{
    const PgResult rows = db.exec(QByteArray("SELECT ") + rule.key + "::text FROM " + rule.table
        + " WHERE NOT (" + rule.check + ") ORDER BY " + rule.key);
    QStringList keys;
    for (int row = 0; row < rows.rows(); ++row)
        keys.append(rows.text(row, 0));
    return keys;
}

QStringList brokenBy(PgConnection& db, const UniqueRule& rule)
{
    const PgResult rows = db.exec(rule.duplicates);
    QStringList keys;
    for (int row = 0; row < rows.rows(); ++row)
        keys.append(rows.text(row, 0));
    return keys;
}

// Whether any rule is not yet held for every stored row.
bool rulesPending(PgConnection& db)
{
    static const PgStatement kPending { "schema_rules_pending",
        "SELECT (SELECT count(*) FROM pg_constraint WHERE NOT convalidated AND conrelid IN "
        "('kmdm'::regclass, 'ywlb'::regclass)) + (SELECT count(*) FROM unnest($1::text[]) i "
        "WHERE to_regclass(i) IS NULL)" };
    QByteArray indexes = "{";
    for (const UniqueRule& rule : kUniqueRules)
        indexes += QByteArray(indexes.size() > 1 ? "," : "") + BusinessRules::constraintName(rule.rule);
    return db.run(kPending, { indexes + "}" }).integer(0, 0) > 0;
}

} // namespace

namespace PgSchemaRules {

QByteArray constraints()
{
    QByteArray sql = kGbkBytes;
    for (const CheckRule& rule : kCheckRules)
        sql += QByteArray("ALTER TABLE ") + rule.table + " ADD CONSTRAINT "
            + BusinessRules::constraintName(rule.rule) + " CHECK (" + rule.check + ") NOT VALID;\n";
    return sql;
}

void enforce(PgConnection& db)
{
    if (!rulesPending(db))
        return;
    static const PgStatement kValidated { "schema_rule_validated",
        "SELECT convalidated FROM pg_constraint WHERE conname = $1::text" };
    for (const CheckRule& rule : kCheckRules) {
        const char* name = BusinessRules::constraintName(rule.rule);
        if (db.run(kValidated, { QByteArray(name) }).utf8(0, 0) == "f" && brokenBy(db, rule).isEmpty())
            db.exec(QByteArray("ALTER TABLE ") + rule.table + " VALIDATE CONSTRAINT " + name);
    }
    static const PgStatement kHasIndex { "schema_has_index", "SELECT to_regclass($1::text) IS NOT NULL" };
    for (const UniqueRule& rule : kUniqueRules) {
        if (db.run(kHasIndex, { QByteArray(BusinessRules::constraintName(rule.rule)) }).utf8(0, 0) == "f"
            && brokenBy(db, rule).isEmpty())
            db.exec(rule.index);
    }
}

QList<BusinessRules::Violation> violations(PgConnection& db)
{
    QList<BusinessRules::Violation> found;
    if (!rulesPending(db))
        return found;
    for (const CheckRule& rule : kCheckRules) {
        for (const QString& key : brokenBy(db, rule))
            found.append({ rule.rule, rowOf(rule, key) });
    }
    for (const UniqueRule& rule : kUniqueRules) {
        for (const QString& key : brokenBy(db, rule))
            found.append({ rule.rule,
                rule.rule == BusinessRules::Rule::CategoryNameUnique
                    ? BusinessRules::categoryRow(key.toLongLong())
                    : QStringLiteral("第 %1 行").arg(key) });
    }
    return found;
}

} // namespace PgSchemaRules
