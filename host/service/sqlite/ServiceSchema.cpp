#include "host/service/sqlite/ServiceSchema.h"

#include "host/service/BusinessRules.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QHash>
#include <QString>

#include <iterator>
#include <string_view>

namespace {

// Version 1: business categories, the chart of accounts and the filter
// records. Category 0 "全部" is part of the schema: it stands for every
// category when listing and holds no records of its own.
const char* const kVersion1 = R"sql(
CREATE TABLE ywlb (
    l_bh  INTEGER PRIMARY KEY,
    vc_mc TEXT NOT NULL
);
INSERT INTO ywlb (l_bh, vc_mc) VALUES (0, '全部');

CREATE TABLE kmdm (
    vc_km   TEXT PRIMARY KEY,
    vc_kmmc TEXT NOT NULL,
    l_jb    INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE kmsx (
    l_id   INTEGER PRIMARY KEY,
    l_ywlb INTEGER NOT NULL REFERENCES ywlb (l_bh),
    l_jdfx INTEGER NOT NULL CHECK (l_jdfx BETWEEN 0 AND 5),
    vc_km  TEXT NOT NULL REFERENCES kmdm (vc_km),
    UNIQUE (l_ywlb, l_jdfx, vc_km)
);
)sql";

// Version 2: users, their rights per window, and the host's dictionaries.
// Before it the host had no users: whoever started it worked as the default
// user "admin" with every right on the maintenance window. That user comes
// over with the same rights, so that an upgraded file locks no one out; a new
// database starts with it too.
const char* const kVersion2 = R"sql(
CREATE TABLE yh (
    vc_yhdm TEXT PRIMARY KEY COLLATE NOCASE,
    vc_yhmc TEXT NOT NULL
);

CREATE TABLE yhqx (
    vc_yhdm  TEXT NOT NULL COLLATE NOCASE REFERENCES yh (vc_yhdm) ON DELETE CASCADE,
    vc_ckmc  TEXT NOT NULL COLLATE NOCASE,
    l_qx     INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (vc_yhdm, vc_ckmc)
);

CREATE TABLE zd (
    vc_zdmc TEXT NOT NULL,
    vc_dm   TEXT NOT NULL,
    vc_mc   TEXT NOT NULL,
    l_xh    INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (vc_zdmc, vc_dm)
);

INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ('admin', '系统管理员');
INSERT INTO yhqx (vc_yhdm, vc_ckmc, l_qx) VALUES ('admin', 'FrmKMSXWH_Container', 3);
)sql";

// Version 3: a user may have a password, kept only as its Argon2id hash in
// libsodium's string form. NULL: the user signs in by name alone, as every
// user did before.
const char* const kVersion3 = R"sql(
ALTER TABLE yh ADD COLUMN vc_mmhash TEXT;
)sql";

// Version 4: the business rules that the service checks, as triggers, so
// that they hold for every writer (the sqlite3 shell, another program). A
// trigger checks the rows written after it, so a database that already holds
// rows breaking a rule opens as before; BusinessRules' checks find those
// rows, and the list names them. SQLite cannot count the bytes of code page
// 936 or tell what it holds: a code's trigger bounds it at 15 characters,
// the service checks the bytes.
struct TriggerRule
{
    BusinessRules::Rule rule;
    const char* table;
    // Holds for a row that keeps the rule; $new is the row written, $old
    // the row it replaces (the written one when inserting).
    const char* holds;
};

const TriggerRule kTriggerRules[] = {
    { BusinessRules::Rule::AccountCodeEmpty, "kmdm", "trim($new.vc_km) <> ''" },
    { BusinessRules::Rule::AccountCodeEdges, "kmdm",
        "substr($new.vc_km, 1, 1) <> ' ' AND substr($new.vc_km, -1) <> ' '" },
    { BusinessRules::Rule::AccountCodeControl, "kmdm",
        "$new.vc_km NOT GLOB '*[' || char(1) || '-' || char(31) || char(127) || '-' || char(159) || ']*'" },
    { BusinessRules::Rule::AccountCodeLength, "kmdm", "length($new.vc_km) <= 15" },
    { BusinessRules::Rule::AccountLevel, "kmdm", "$new.l_jb >= 0" },
    { BusinessRules::Rule::CategoryNumber, "ywlb", "$new.l_bh >= 0" },
    { BusinessRules::Rule::CategoryNameEmpty, "ywlb", "trim($new.vc_mc) <> ''" },
    { BusinessRules::Rule::CategoryNameLength, "ywlb", "length($new.vc_mc) <= 3000" },
    { BusinessRules::Rule::CategoryNameUnique, "ywlb",
        "NOT EXISTS (SELECT 1 FROM ywlb o WHERE o.vc_mc = $new.vc_mc AND o.l_bh <> $old.l_bh)" },
    { BusinessRules::Rule::RecordInCategoryZero, "kmsx", "$new.l_ywlb <> 0" },
};

QByteArray version4()
{
    QString sql;
    for (const char* table : { "kmdm", "ywlb", "kmsx" }) {
        for (const char* event : { "INSERT", "UPDATE" }) {
            const bool insert = std::string_view(event) == "INSERT";
            sql += QStringLiteral("CREATE TRIGGER %1_rules_%2 BEFORE %3 ON %1 BEGIN\n")
                       .arg(QLatin1String(table), QLatin1String(event).toString().toLower(),
                           QLatin1String(event));
            for (const TriggerRule& rule : kTriggerRules) {
                if (std::string_view(rule.table) != table)
                    continue;
                // The message is a literal of the program's own texts.
                const QString message
                    = QStringLiteral("%1：%2").arg(QLatin1String(BusinessRules::constraintName(rule.rule)),
                        BusinessRules::description(rule.rule));
                sql += QStringLiteral("    SELECT RAISE(ABORT, '%1') WHERE NOT (%2);\n")
                           .arg(message,
                               QLatin1String(rule.holds)
                                   .toString()
                                   .replace(QLatin1String("$new"), QLatin1String("NEW"))
                                   .replace(QLatin1String("$old"), QLatin1String(insert ? "NEW" : "OLD")));
            }
            sql += QStringLiteral("END;\n");
        }
    }
    return sql.toUtf8();
}

QByteArray stepSql(int from)
{
    static const char* const fixed[] = { kVersion1, kVersion2, kVersion3 };
    static_assert(std::size(fixed) + 1 == ServiceSchema::kCurrentVersion);
    return from < int(std::size(fixed)) ? QByteArray(fixed[from]) : version4();
}

// The tables of version 1, which every version of ours has.
const char* const kOwnTables[] = { "ywlb", "kmdm", "kmsx" };

int tableCount(SqliteDatabase& db)
{
    SqliteStatement query(db, "SELECT count(*) FROM sqlite_schema");
    return query.step() ? int(query.columnInt(0)) : 0;
}

bool hasOwnTables(SqliteDatabase& db)
{
    SqliteStatement query(db, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1");
    for (const char* table : kOwnTables) {
        const bool found = query.bind(1, QString::fromLatin1(table)).step();
        query.reset();
        if (!found)
            return false;
    }
    return true;
}

// Runs the step that brings a database of `from` to the next version.
void applyStep(SqliteDatabase& db, int from)
{
    db.exec(stepSql(from).constData());
    // PRAGMA takes no bound parameters; the number is the program's own.
    db.exec(QStringLiteral("PRAGMA user_version = %1").arg(from + 1).toUtf8().constData());
}

} // namespace

namespace ServiceSchema {

void refuseNewer(SqliteDatabase& db)
{
    throw EDatabaseError(
        QStringLiteral("数据库「%1」的版本为 %2，比本程序支持的版本 %3 新，请使用新版程序打开")
            .arg(db.path())
            .arg(version(db))
            .arg(kCurrentVersion));
}

int version(SqliteDatabase& db)
{
    SqliteStatement query(db, "PRAGMA user_version");
    return query.step() ? int(query.columnInt(0)) : 0;
}

Contents contents(SqliteDatabase& db)
{
    const int found = version(db);
    if (found == 0 && tableCount(db) == 0)
        return Contents::Empty;
    if (found == 0 || !hasOwnTables(db))
        return Contents::Foreign;
    return found > kCurrentVersion ? Contents::Newer : Contents::Ours;
}

void create(SqliteDatabase& db, const std::function<void()>& fill)
{
    SqliteTransaction transaction(db);
    if (contents(db) != Contents::Empty)
        throw EDatabaseError(QStringLiteral("数据库「%1」已被其他程序建立，请重新启动").arg(db.path()));
    for (int step = 0; step < kCurrentVersion; ++step)
        applyStep(db, step);
    fill();
    transaction.commit();
}

void upgrade(SqliteDatabase& db, int target)
{
    // The version is read inside each step's write transaction, so two
    // programs upgrading one file at once run each step once.
    for (;;) {
        SqliteTransaction transaction(db);
        const int current = version(db);
        if (current > kCurrentVersion)
            refuseNewer(db);
        if (current >= target)
            return;
        applyStep(db, current);
        transaction.commit();
    }
}

QList<BusinessRules::Violation> violations(SqliteDatabase& db)
{
    using BusinessRules::Rule;
    QList<BusinessRules::Violation> found;
    SqliteStatement accounts(db, "SELECT vc_km, l_jb FROM kmdm ORDER BY vc_km");
    while (accounts.step()) {
        const QString code = accounts.columnText(0);
        if (const std::optional<Rule> broken = BusinessRules::checkAccountCode(code))
            found.append({ *broken, BusinessRules::accountRow(code) });
        if (accounts.columnInt(1) < 0)
            found.append({ Rule::AccountLevel, BusinessRules::accountRow(code) });
    }
    QHash<QString, qint64> firstWithName;
    SqliteStatement categories(db, "SELECT l_bh, vc_mc FROM ywlb ORDER BY l_bh");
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
    SqliteStatement inZero(db, "SELECT vc_km FROM kmsx WHERE l_ywlb = 0 ORDER BY vc_km");
    while (inZero.step())
        found.append({ Rule::RecordInCategoryZero, BusinessRules::accountRow(inZero.columnText(0)) });
    return found;
}

} // namespace ServiceSchema
