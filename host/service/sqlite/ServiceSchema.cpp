#include "host/service/sqlite/ServiceSchema.h"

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
)sql";

// Version 3: a user may have a password, kept only as its Argon2id hash in
// libsodium's string form. NULL: the user signs in by name alone, as every
// user did before.
const char* const kVersion3 = R"sql(
ALTER TABLE yh ADD COLUMN vc_mmhash TEXT;
)sql";

const char* const kSteps[] = { kVersion1, kVersion2, kVersion3 };
static_assert(std::size(kSteps) == ServiceSchema::kCurrentVersion);

EDatabaseError newerVersion(SqliteDatabase& db, int version)
{
    return EDatabaseError(
        QStringLiteral("数据库「%1」的版本为 %2，比本程序支持的版本 %3 新，请使用新版程序打开")
            .arg(db.path())
            .arg(version)
            .arg(ServiceSchema::kCurrentVersion));
}

} // namespace

namespace ServiceSchema {

void checkSupported(SqliteDatabase& db)
{
    const int current = version(db);
    if (current > kCurrentVersion)
        throw newerVersion(db, current);
}

int version(SqliteDatabase& db)
{
    SqliteStatement query(db, "PRAGMA user_version");
    return query.step() ? int(query.columnInt(0)) : 0;
}

int upgrade(SqliteDatabase& db, int target)
{
    // The version is read inside the write transaction of the first step, so
    // two programs opening a new file at once do not both create the tables.
    int found = -1;
    for (;;) {
        SqliteTransaction transaction(db);
        const int current = version(db);
        if (found < 0)
            found = current;
        if (current > kCurrentVersion)
            throw newerVersion(db, current);
        if (current >= target)
            return found;
        db.exec(kSteps[current]);
        // PRAGMA takes no bound parameters; the number is the program's own.
        db.exec(QStringLiteral("PRAGMA user_version = %1").arg(current + 1).toUtf8().constData());
        transaction.commit();
    }
}

} // namespace ServiceSchema
