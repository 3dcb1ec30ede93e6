#include "host/service/postgres/PgSchema.h"

#include "host/service/BusinessRules.h"
#include "host/service/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <iterator>
#include <string_view>

namespace {

// Version 1: business categories, the chart of accounts and the filter
// records, with the business rules as constraints, so that they hold for
// every client; the group roles and their privileges. Account codes compare
// by their bytes (COLLATE "C"), so that lists come in the same order as from
// the embedded database. Category 0 "全部" is part of the schema: it stands
// for every category when listing and holds no records of its own.
const char* const kVersion1 = R"sql(
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ql_view') THEN
        CREATE ROLE ql_view NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ql_edit') THEN
        CREATE ROLE ql_edit NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ql_delete') THEN
        CREATE ROLE ql_delete NOLOGIN;
    END IF;
END
$$;

CREATE TABLE ql_schema_version (version integer NOT NULL);
INSERT INTO ql_schema_version (version) VALUES (0);

CREATE TABLE ywlb (
    l_bh  bigint PRIMARY KEY,
    vc_mc text NOT NULL
);
INSERT INTO ywlb (l_bh, vc_mc) VALUES (0, '全部');

CREATE TABLE kmdm (
    vc_km   text COLLATE "C" PRIMARY KEY,
    vc_kmmc text NOT NULL,
    l_jb    integer NOT NULL DEFAULT 1
);

CREATE TABLE kmsx (
    l_id   bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    l_ywlb bigint NOT NULL CONSTRAINT kmsx_ywlb_fkey REFERENCES ywlb (l_bh),
    l_jdfx integer NOT NULL CONSTRAINT kmsx_jdfx_check CHECK (l_jdfx BETWEEN 0 AND 5),
    vc_km  text COLLATE "C" NOT NULL CONSTRAINT kmsx_km_fkey REFERENCES kmdm (vc_km),
    CONSTRAINT kmsx_key UNIQUE (l_ywlb, l_jdfx, vc_km),
    CONSTRAINT kmsx_ywlb_check CHECK (l_ywlb <> 0)
);

REVOKE ALL ON ql_schema_version, ywlb, kmdm, kmsx FROM PUBLIC;
GRANT SELECT ON ql_schema_version, ywlb, kmdm, kmsx TO ql_view;
GRANT INSERT, UPDATE ON kmsx TO ql_edit;
GRANT DELETE ON kmsx TO ql_delete;
)sql";

// Version 2: the users (their login roles' names as shown) and the host's
// dictionaries. User codes are unique without regard to case, as the host
// looks them up.
const char* const kVersion2 = R"sql(
CREATE TABLE yh (
    vc_yhdm text COLLATE "C" PRIMARY KEY,
    vc_yhmc text NOT NULL
);
CREATE UNIQUE INDEX yh_code_nocase ON yh (lower(vc_yhdm));

CREATE TABLE zd (
    vc_zdmc text NOT NULL,
    vc_dm   text COLLATE "C" NOT NULL,
    vc_mc   text NOT NULL,
    l_xh    integer NOT NULL DEFAULT 0,
    PRIMARY KEY (vc_zdmc, vc_dm)
);

REVOKE ALL ON yh, zd FROM PUBLIC;
GRANT SELECT ON yh, zd TO ql_view;
)sql";

// Version 3: ql_edit may update only what the record dialog edits, the
// direction and the account code: not move a record to another category,
// nor, with the table's UPDATE, lock the table against every host. Every
// rule the service checks, as constraints. They are added
// NOT VALID: they hold for each row written from now on, and a database that
// already holds rows breaking them is upgraded all the same, its data as they
// were; those rows are reported (violations) and each constraint is
// validated by the first upgrade that finds it kept (enforceRules). Code
// page 936 is the server's own conversion: a text it cannot hold counts -1
// bytes.
const char* const kVersion3 = R"sql(
REVOKE UPDATE ON kmsx FROM ql_edit;
GRANT UPDATE (l_jdfx, vc_km) ON kmsx TO ql_edit;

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

QByteArray version3()
{
    QByteArray sql = kVersion3;
    for (const CheckRule& rule : kCheckRules)
        sql += QByteArray("ALTER TABLE ") + rule.table + " ADD CONSTRAINT "
            + BusinessRules::constraintName(rule.rule) + " CHECK (" + rule.check + ") NOT VALID;\n";
    return sql;
}

QByteArray stepSql(int from)
{
    static const char* const fixed[] = { kVersion1, kVersion2 };
    static_assert(std::size(fixed) + 1 == PgSchema::kCurrentVersion);
    return from < int(std::size(fixed)) ? QByteArray(fixed[from]) : version3();
}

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

// Validates each constraint, and adds each index, that the stored rows
// keep. Runs in the upgrade's transaction.
void enforceRules(PgConnection& db)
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

QString databaseName(PgConnection& db)
{
    return QString::fromUtf8(PQdb(db.handle()));
}

EDatabaseError newerVersion(PgConnection& db, int version)
{
    return EDatabaseError(
        QStringLiteral("数据库「%1」的版本为 %2，比本程序支持的版本 %3 新，请使用新版程序打开")
            .arg(databaseName(db))
            .arg(version)
            .arg(PgSchema::kCurrentVersion));
}

} // namespace

namespace PgSchema {

int version(PgConnection& db)
{
    static const PgStatement kHasTable { "schema_has_version",
        "SELECT to_regclass('ql_schema_version') IS NOT NULL" };
    static const PgStatement kVersion { "schema_version", "SELECT max(version) FROM ql_schema_version" };
    if (db.run(kHasTable).utf8(0, 0) != "t")
        return 0;
    const PgResult version = db.run(kVersion);
    return version.isNull(0, 0) ? 0 : int(version.integer(0, 0));
}

void checkSupported(PgConnection& db)
{
    const int current = version(db);
    if (current > kCurrentVersion)
        throw newerVersion(db, current);
    if (current == 0)
        throw EDatabaseError(
            QStringLiteral("数据库「%1」中还没有本程序的表，请管理员先运行 scripts/setup-server.sh 建立")
                .arg(databaseName(db)));
    if (current < kCurrentVersion)
        throw EDatabaseError(QStringLiteral("数据库「%1」的版本为 %2，比本程序的版本 %3 旧，请管理员运行 "
                                            "scripts/setup-server.sh 升级")
                                 .arg(databaseName(db))
                                 .arg(current)
                                 .arg(kCurrentVersion));
}

int upgrade(PgConnection& db, int target, const std::function<void(const QString&)>& waiting)
{
    static const PgStatement kLock { "schema_lock", "SELECT pg_advisory_xact_lock(17017017)" };
    static const PgStatement kTryLock { "schema_try_lock", "SELECT pg_try_advisory_xact_lock(17017017)" };
    // Who holds the lock, as an administrator tells a colleague.
    static const PgStatement kHolder { "schema_lock_holder",
        "SELECT a.usename, coalesce(host(a.client_addr), '本机'), a.application_name, a.pid, "
        "to_char(a.xact_start, 'YYYY-MM-DD HH24:MI:SS') FROM pg_locks l JOIN pg_stat_activity a ON a.pid = "
        "l.pid "
        "WHERE l.locktype = 'advisory' AND l.granted AND l.classid = 0 AND l.objid = 17017017 AND l.objsubid "
        "= 1 "
        "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())" };
    static const PgStatement kSetVersion { "schema_set_version",
        "UPDATE ql_schema_version SET version = $1" };
    // The version is read under a lock that every upgrade takes, so two
    // administrators setting up one database at once do not both create the
    // tables.
    int found = -1;
    for (;;) {
        db.begin();
        try {
            if (db.run(kTryLock).utf8(0, 0) != "t") {
                if (waiting) {
                    const PgResult holder = db.run(kHolder);
                    waiting(holder.rows() == 0
                            ? QStringLiteral("数据库结构正由另一次设置使用，等待其结束……")
                            : QStringLiteral(
                                "数据库结构正由 %1（%2，%3，进程 %4，自 %5 起）设置，等待其结束……")
                                  .arg(holder.text(0, 0), holder.text(0, 1), holder.text(0, 2),
                                      holder.text(0, 3), holder.text(0, 4)));
                }
                // The upgrade waits for the other one however long it takes.
                db.exec("SET LOCAL lock_timeout = 0; SET LOCAL statement_timeout = 0");
                db.run(kLock);
            }
            const int current = version(db);
            if (found < 0)
                found = current;
            if (current > kCurrentVersion)
                throw newerVersion(db, current);
            if (current >= target) {
                if (current >= 3)
                    enforceRules(db);
                db.commit();
                return found;
            }
            db.exec(stepSql(current));
            db.run(kSetVersion, { PgConnection::param(current + 1) });
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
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

} // namespace PgSchema
