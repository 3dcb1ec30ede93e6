#include "host/service/sqlite/ServiceSchema.h"

#include "host/service/sqlite/ServiceSchemaRules.h"
#include "host/service/sqlite/SqliteDatabase.h"

#include <QString>

#include <iterator>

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

// Version 4: the business rules that the service checks, as triggers
// (ServiceSchemaRules), and two indexes: one for the records' foreign key to
// the chart, so that a change of the chart finds its records without reading
// them all, and one that holds each account's name beside its code, so that
// the list's lookup of a record's account is one probe of it.
const char* const kVersion4Indexes = R"sql(
CREATE INDEX kmsx_km ON kmsx (vc_km);
CREATE INDEX kmdm_km_name ON kmdm (vc_km, vc_kmmc);
)sql";

QByteArray version4()
{
    return kVersion4Indexes + ServiceSchemaRules::triggers();
}

// Version 5: people are administered in the program. l_gly: the user
// administers people (the first user "admin" does); l_ty: the user is
// disabled and cannot sign in; l_xgmm: an administrator gave the password,
// which the user changes at the next sign-in. Bit 2 of a right (4) withholds
// viewing the window's records: every right written before there was such a
// bit lets its user view them.
const char* const kVersion5 = R"sql(
ALTER TABLE yh ADD COLUMN l_gly INTEGER NOT NULL DEFAULT 0;
ALTER TABLE yh ADD COLUMN l_ty INTEGER NOT NULL DEFAULT 0;
ALTER TABLE yh ADD COLUMN l_xgmm INTEGER NOT NULL DEFAULT 0;
UPDATE yh SET l_gly = 1 WHERE vc_yhdm = 'admin';
)sql";

// Version 6: each record's version, which every change of it counts up (a
// trigger, so that another program's change counts too): an edit or delete
// names the version it was shown, and one of a record changed since is
// refused instead of overwriting a colleague's. The log of changes (操作日志)
// that the service writes in the transaction of each change: when, who, from
// which computer, what was done to which record or person, the values before
// and after. Its rows are only ever added; it is read newest first.
QByteArray version6()
{
    return R"sql(
ALTER TABLE kmsx ADD COLUMN l_bb INTEGER NOT NULL DEFAULT 0;
CREATE TRIGGER kmsx_version AFTER UPDATE OF l_ywlb, l_jdfx, vc_km ON kmsx WHEN NEW.l_bb = OLD.l_bb
BEGIN
    UPDATE kmsx SET l_bb = OLD.l_bb + 1 WHERE l_id = NEW.l_id;
END;

CREATE TABLE czrz (
    l_id   INTEGER PRIMARY KEY,
    vc_sj  TEXT NOT NULL,
    vc_yh  TEXT NOT NULL,
    vc_jsj TEXT NOT NULL,
    vc_dz  TEXT NOT NULL,
    vc_dx  TEXT NOT NULL,
    vc_jz  TEXT,
    vc_xz  TEXT
);
CREATE TRIGGER czrz_no_update BEFORE UPDATE ON czrz
BEGIN
    SELECT RAISE(ABORT, '操作日志不能修改');
END;
CREATE TRIGGER czrz_no_delete BEFORE DELETE ON czrz
BEGIN
    SELECT RAISE(ABORT, '操作日志不能删除');
END;
)sql";
}

QByteArray stepSql(int from)
{
    switch (from) {
    case 0:
        return kVersion1;
    case 1:
        return kVersion2;
    case 2:
        return kVersion3;
    case 3:
        return version4();
    case 4:
        return kVersion5;
    default:
        return version6();
    }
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

} // namespace ServiceSchema
