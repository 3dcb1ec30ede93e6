#include "host/service/postgres/PgSchema.h"

#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchemaRules.h"

#include <libpq-fe.h>

#include <QString>

#include <functional>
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

// Version 3: ql_edit may update only what the record dialog edits, the
// direction and the account code: not move a record to another category,
// nor, with the table's UPDATE, lock the table against every host. An index
// for the records' foreign key to the chart; comments on every table and
// column for whoever reads them with \d+. Every rule the service checks, as
// constraints (PgSchemaRules).
const char* const kVersion3 = R"sql(
REVOKE UPDATE ON kmsx FROM ql_edit;
GRANT UPDATE (l_jdfx, vc_km) ON kmsx TO ql_edit;

-- The foreign key's own index: a change of the chart finds its records
-- without reading them all.
CREATE INDEX kmsx_km ON kmsx (vc_km);

COMMENT ON TABLE ql_schema_version IS '本程序的数据库结构版本，只有一行；由 scripts/setup-server.sh 升级';
COMMENT ON COLUMN ql_schema_version.version IS '数据库结构版本号';
COMMENT ON TABLE ywlb IS '业务类别；编号 0「全部」是结构的一部分，代表全部类别，本身不含记录';
COMMENT ON COLUMN ywlb.l_bh IS '业务类别编号，不小于 0';
COMMENT ON COLUMN ywlb.vc_mc IS '业务类别名称：不空、至多 3000 个字符、GBK 可表示、不重复';
COMMENT ON TABLE kmdm IS '会计科目表';
COMMENT ON COLUMN kmdm.vc_km IS '科目代码：不空、首尾无空格、无控制字符、GBK 可表示、至多 15 个 GBK 字节；按字节排序';
COMMENT ON COLUMN kmdm.vc_kmmc IS '科目名称';
COMMENT ON COLUMN kmdm.l_jb IS '科目级别，不小于 0';
COMMENT ON TABLE kmsx IS '科目筛选记录：业务类别、借贷方向与科目代码的组合，三者唯一';
COMMENT ON COLUMN kmsx.l_id IS '记录编号（64 位，自动生成）';
COMMENT ON COLUMN kmsx.l_ywlb IS '业务类别编号，引用 ywlb，不能为 0';
COMMENT ON COLUMN kmsx.l_jdfx IS '借贷方向：0 对应科目、1 借方、2 贷方、3 利息所得税、4 减值准备、5 减值损失';
COMMENT ON COLUMN kmsx.vc_km IS '科目代码，引用 kmdm';
COMMENT ON TABLE yh IS '用户列表：登录角色名及其显示名称；权限是角色在 ql_view、ql_edit、ql_delete 组中的成员资格';
COMMENT ON COLUMN yh.vc_yhdm IS '用户代码，即登录角色名，不分大小写唯一';
COMMENT ON COLUMN yh.vc_yhmc IS '用户名称';
COMMENT ON TABLE zd IS '宿主的字典（如用户账套）';
COMMENT ON COLUMN zd.vc_zdmc IS '字典名称';
COMMENT ON COLUMN zd.vc_dm IS '条目代码';
COMMENT ON COLUMN zd.vc_mc IS '条目名称';
COMMENT ON COLUMN zd.l_xh IS '条目在字典中的顺序';

)sql";

QByteArray version3()
{
    return kVersion3 + PgSchemaRules::constraints();
}

QByteArray stepSql(int from)
{
    static const char* const fixed[] = { kVersion1, kVersion2 };
    static_assert(std::size(fixed) + 1 == PgSchema::kCurrentVersion);
    return from < int(std::size(fixed)) ? QByteArray(fixed[from]) : version3();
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
                    PgSchemaRules::enforce(db);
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
    return PgSchemaRules::violations(db);
}

} // namespace PgSchema
