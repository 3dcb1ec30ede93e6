#include "host/service/postgres/PgSchema.h"

#include "host/service/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <QString>

#include <iterator>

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

const char* const kSteps[] = { kVersion1, kVersion2 };
static_assert(std::size(kSteps) == PgSchema::kCurrentVersion);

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

int upgrade(PgConnection& db, int target)
{
    static const PgStatement kLock { "schema_lock", "SELECT pg_advisory_xact_lock(17017017)" };
    static const PgStatement kSetVersion { "schema_set_version",
        "UPDATE ql_schema_version SET version = $1" };
    // The version is read under a lock that every upgrade takes, so two
    // administrators setting up one database at once do not both create the
    // tables.
    int found = -1;
    for (;;) {
        db.begin();
        try {
            db.run(kLock);
            const int current = version(db);
            if (found < 0)
                found = current;
            if (current > kCurrentVersion)
                throw newerVersion(db, current);
            if (current >= target) {
                db.rollback();
                return found;
            }
            db.exec(kSteps[current]);
            db.run(kSetVersion, { PgConnection::param(current + 1) });
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    }
}

} // namespace PgSchema
