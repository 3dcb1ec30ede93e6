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

// Version 4: people are administered in the program. A member of the
// group ql_admin administers them, through the functions below alone: they
// run as the owner of the tables (who may create roles), and do exactly what
// the program needs, to roles that are this database's people and hold no
// power beyond it. The administrator needs no CREATEROLE of their own, which
// would let them make roles with any right on the whole server. Names reach
// the role statements through format's %I and %L only. b_xgmm: an
// administrator gave the password, which the person changes at their next
// sign-in. The functions are made in the ledger's schema (first in the
// path, so that none lands in the system catalog) and find its tables there.
const char* const kVersion4 = R"sql(
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'ql_admin') THEN
        CREATE ROLE ql_admin NOLOGIN;
    END IF;
END
$$;

ALTER TABLE yh ADD COLUMN b_xgmm boolean NOT NULL DEFAULT false;
COMMENT ON COLUMN yh.b_xgmm IS '密码由管理员设置，本人下次登录时须先改设自己的密码';

SELECT set_config('search_path', format('%I, pg_catalog, pg_temp', current_schema()), true);

-- Everyone this database knows as a person for an administrator, else the
-- session's own entry; the rights are the privileges the server checks (an
-- edit changes the direction and the account code: a grant of those columns
-- is the right to edit). The
-- passwords' catalog is readable by a superuser alone: an owner who is none
-- cannot tell whether a password is set.
CREATE FUNCTION ql_people()
RETURNS TABLE (code text, name text, can_view boolean, can_edit boolean, can_delete boolean,
               has_password boolean, enabled boolean, must_change boolean)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    RETURN QUERY EXECUTE format($q$
        SELECT r.rolname::text, coalesce(y.vc_yhmc, r.rolname::text),
               has_table_privilege(r.oid, 'kmsx', 'SELECT'),
               has_table_privilege(r.oid, 'kmsx', 'INSERT')
                   AND has_column_privilege(r.oid, 'kmsx', 'l_jdfx', 'UPDATE')
                   AND has_column_privilege(r.oid, 'kmsx', 'vc_km', 'UPDATE'),
               has_table_privilege(r.oid, 'kmsx', 'DELETE'),
               %s, r.rolcanlogin, coalesce(y.b_xgmm, false)
        FROM pg_roles r LEFT JOIN yh y ON y.vc_yhdm = r.rolname::text
        WHERE (y.vc_yhdm IS NOT NULL
               OR (pg_has_role(r.oid, 'ql_view', 'MEMBER') AND NOT r.rolsuper AND r.rolname !~ '^(ql|pg)_'))
          AND ($1 OR r.rolname = session_user)
        ORDER BY lower(r.rolname::text), r.rolname::text $q$,
        CASE WHEN (SELECT rolsuper FROM pg_roles WHERE rolname = current_user)
             THEN '(SELECT a.rolpassword IS NOT NULL FROM pg_authid a WHERE a.oid = r.oid)'
             ELSE 'NULL::boolean' END)
    USING pg_has_role(session_user, 'ql_admin', 'MEMBER');
END
$f$;

CREATE FUNCTION ql_require_admin() RETURNS void
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    IF NOT pg_has_role(session_user, 'ql_admin', 'MEMBER') THEN
        RAISE EXCEPTION '登录角色「%」不在 ql_admin 组中，不能管理操作员与权限', session_user
            USING ERRCODE = '42501';
    END IF;
END
$f$;

-- The role of a person an administrator may change: known here, and with
-- no power beyond the program's.
CREATE FUNCTION ql_person_role(person text) RETURNS name
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path FROM CURRENT AS $f$
DECLARE
    r pg_roles%ROWTYPE;
BEGIN
    PERFORM ql_require_admin();
    SELECT * INTO r FROM pg_roles WHERE rolname = person;
    IF NOT FOUND OR NOT (EXISTS (SELECT FROM yh WHERE vc_yhdm = person)
                         OR pg_has_role(r.oid, 'ql_view', 'MEMBER')) THEN
        RAISE EXCEPTION '本数据库中没有操作员「%」', person USING ERRCODE = 'P0002';
    END IF;
    IF r.rolsuper OR r.rolcreaterole OR r.rolreplication OR r.rolbypassrls OR r.rolname ~ '^(ql|pg)_' THEN
        RAISE EXCEPTION '角色「%」拥有本系统以外的权限，只能由数据库管理员在服务器上管理', person
            USING ERRCODE = '42501';
    END IF;
    RETURN r.rolname;
END
$f$;

-- Rights as bits: 1 add and edit, 2 delete, 4 view. Taking a right away
-- also takes the privileges given to the role itself (a table's with its
-- columns').
CREATE FUNCTION ql_grant_rights(role name, rights integer, known boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    IF rights & 4 <> 0 THEN
        EXECUTE format('GRANT ql_view TO %I', role);
    ELSIF known THEN
        EXECUTE format('REVOKE ql_view FROM %I', role);
        EXECUTE format('REVOKE SELECT ON ql_schema_version, ywlb, kmdm, kmsx, yh, zd FROM %I', role);
    END IF;
    IF rights & 1 <> 0 THEN
        EXECUTE format('GRANT ql_edit TO %I', role);
    ELSIF known THEN
        EXECUTE format('REVOKE ql_edit FROM %I', role);
        EXECUTE format('REVOKE INSERT, UPDATE ON kmsx FROM %I', role);
    END IF;
    IF rights & 2 <> 0 THEN
        EXECUTE format('GRANT ql_delete TO %I', role);
    ELSIF known THEN
        EXECUTE format('REVOKE ql_delete FROM %I', role);
        EXECUTE format('REVOKE DELETE ON kmsx FROM %I', role);
    END IF;
END
$f$;

CREATE FUNCTION ql_add_person(person text, full_name text, verifier text, rights integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    PERFORM ql_require_admin();
    IF EXISTS (SELECT FROM pg_roles WHERE rolname = person) THEN
        RAISE EXCEPTION '服务器上已有名为「%」的角色，未作任何改动', person USING ERRCODE = '42710';
    END IF;
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L', person, verifier);
    PERFORM ql_grant_rights(person::name, rights, false);
    -- A row left from a role dropped on the server is the new person's.
    INSERT INTO yh (vc_yhdm, vc_yhmc, b_xgmm) VALUES (person, full_name, true)
        ON CONFLICT (vc_yhdm) DO UPDATE SET vc_yhmc = excluded.vc_yhmc, b_xgmm = true;
END
$f$;

CREATE FUNCTION ql_set_rights(person text, rights integer) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    PERFORM ql_grant_rights(ql_person_role(person), rights, true);
END
$f$;

CREATE FUNCTION ql_set_enabled(person text, enabled boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    EXECUTE format(CASE WHEN enabled THEN 'ALTER ROLE %I LOGIN' ELSE 'ALTER ROLE %I NOLOGIN' END,
                   ql_person_role(person));
END
$f$;

CREATE FUNCTION ql_reset_password(person text, verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
DECLARE
    role name := ql_person_role(person);
BEGIN
    EXECUTE format('ALTER ROLE %I PASSWORD %L', role, verifier);
    INSERT INTO yh (vc_yhdm, vc_yhmc, b_xgmm) VALUES (role, role, true)
        ON CONFLICT (vc_yhdm) DO UPDATE SET b_xgmm = true;
END
$f$;

-- The session's own password; ends the duty to change it.
CREATE FUNCTION ql_change_password(verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$
BEGIN
    EXECUTE format('ALTER ROLE %I PASSWORD %L', session_user, verifier);
    UPDATE yh SET b_xgmm = false WHERE vc_yhdm = session_user;
END
$f$;

REVOKE ALL ON FUNCTION ql_people(), ql_require_admin(), ql_person_role(text),
    ql_grant_rights(name, integer, boolean), ql_add_person(text, text, text, integer),
    ql_set_rights(text, integer), ql_set_enabled(text, boolean), ql_reset_password(text, text),
    ql_change_password(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ql_people(), ql_change_password(text) TO ql_view;
GRANT EXECUTE ON FUNCTION ql_add_person(text, text, text, integer), ql_set_rights(text, integer),
    ql_set_enabled(text, boolean), ql_reset_password(text, text) TO ql_admin;
)sql";

// Version 5: each record's version, which every change of it counts up (a
// trigger, so that a change through psql counts too): an edit or delete
// names the version it was shown, and one of a record changed since is
// refused instead of overwriting a colleague's. The log of changes
// (操作日志), written by triggers for every client: when, who (the login
// role), from which computer (the client's address), what was done to which
// record or person, the values before and after. No group role may write
// it: rows come only through the triggers' and ql_log_people's functions,
// which run as the owner; only ql_admin reads it, and anyone may ask who last
// changed a record they are refused an edit of (ql_last_change). Each
// statement that changes records tells the listening hosts (NOTIFY
// ql_kmsx), so that their lists show others' changes.
QByteArray version5()
{
    // ql_admin comes with version 4.
    return R"sql(
ALTER TABLE kmsx ADD COLUMN l_bb bigint NOT NULL DEFAULT 0;
COMMENT ON COLUMN kmsx.l_bb IS '记录的版本号，每次修改加一；修改和删除时与显示时的版本比较，不同则拒绝';

CREATE FUNCTION ql_kmsx_version() RETURNS trigger LANGUAGE plpgsql AS $f$
BEGIN
    NEW.l_bb := OLD.l_bb + 1;
    RETURN NEW;
END
$f$;
CREATE TRIGGER kmsx_version BEFORE UPDATE ON kmsx FOR EACH ROW EXECUTE FUNCTION ql_kmsx_version();

CREATE TABLE czrz (
    l_id   bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    dt_sj  timestamptz NOT NULL DEFAULT now(),
    vc_yh  text NOT NULL DEFAULT session_user,
    vc_jsj text NOT NULL DEFAULT coalesce(host(inet_client_addr()), '本机'),
    vc_dz  text NOT NULL,
    vc_dx  text NOT NULL,
    vc_jz  text,
    vc_xz  text
);
REVOKE ALL ON czrz FROM PUBLIC;
GRANT SELECT ON czrz TO ql_admin;
COMMENT ON TABLE czrz IS '操作日志：只由触发器和 ql_log_people 写入，任何组角色不能修改或删除；ql_admin 可查看';
COMMENT ON COLUMN czrz.l_id IS '日志编号，按写入顺序';
COMMENT ON COLUMN czrz.dt_sj IS '操作时间';
COMMENT ON COLUMN czrz.vc_yh IS '操作人：登录角色名';
COMMENT ON COLUMN czrz.vc_jsj IS '操作的计算机：客户端地址，本机连接为「本机」';
COMMENT ON COLUMN czrz.vc_dz IS '操作：新增、修改、删除，或对操作员的操作';
COMMENT ON COLUMN czrz.vc_dx IS '对象：科目筛选，或操作员';
COMMENT ON COLUMN czrz.vc_jz IS '修改前的值（新增时为空）';
COMMENT ON COLUMN czrz.vc_xz IS '修改后的值（删除时为空）';

CREATE FUNCTION ql_kmsx_text(ywlb bigint, jdfx integer, km text) RETURNS text LANGUAGE sql STABLE
    RETURN '业务类别 ' || ywlb || '，借贷方向 ' || jdfx || '，科目代码 ' || km;

-- Who, where and when are the same for every row of a statement: read once.
CREATE FUNCTION ql_log_kmsx() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public AS $f$
DECLARE
    who text := session_user;
    place text := coalesce(host(inet_client_addr()), '本机');
    at timestamptz := now();
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO czrz (dt_sj, vc_yh, vc_jsj, vc_dz, vc_dx, vc_xz)
            SELECT at, who, place, '新增', '科目筛选', ql_kmsx_text(n.l_ywlb, n.l_jdfx, n.vc_km) FROM ql_new n;
    ELSIF TG_OP = 'UPDATE' THEN
        INSERT INTO czrz (dt_sj, vc_yh, vc_jsj, vc_dz, vc_dx, vc_jz, vc_xz)
            SELECT at, who, place, '修改', '科目筛选', ql_kmsx_text(o.l_ywlb, o.l_jdfx, o.vc_km),
                   ql_kmsx_text(n.l_ywlb, n.l_jdfx, n.vc_km)
            FROM ql_old o JOIN ql_new n USING (l_id);
    ELSE
        INSERT INTO czrz (dt_sj, vc_yh, vc_jsj, vc_dz, vc_dx, vc_jz)
            SELECT at, who, place, '删除', '科目筛选', ql_kmsx_text(o.l_ywlb, o.l_jdfx, o.vc_km) FROM ql_old o;
    END IF;
    PERFORM pg_notify('ql_kmsx', '');
    RETURN NULL;
END
$f$;
REVOKE ALL ON FUNCTION ql_log_kmsx() FROM PUBLIC;
CREATE TRIGGER kmsx_log_insert AFTER INSERT ON kmsx REFERENCING NEW TABLE AS ql_new
    FOR EACH STATEMENT EXECUTE FUNCTION ql_log_kmsx();
CREATE TRIGGER kmsx_log_update AFTER UPDATE ON kmsx REFERENCING OLD TABLE AS ql_old NEW TABLE AS ql_new
    FOR EACH STATEMENT EXECUTE FUNCTION ql_log_kmsx();
CREATE TRIGGER kmsx_log_delete AFTER DELETE ON kmsx REFERENCING OLD TABLE AS ql_old
    FOR EACH STATEMENT EXECUTE FUNCTION ql_log_kmsx();

CREATE FUNCTION ql_log_people(action text, person text, before text, after text) RETURNS void
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public
    BEGIN ATOMIC
        INSERT INTO czrz (vc_dz, vc_dx, vc_jz, vc_xz) VALUES (action, '操作员 ' || person, before, after);
    END;
REVOKE ALL ON FUNCTION ql_log_people(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ql_log_people(text, text, text, text) TO ql_admin;

-- A person's own change of password is logged by the function that makes it.
CREATE OR REPLACE FUNCTION ql_change_password(verifier text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public AS $f$
BEGIN
    EXECUTE format('ALTER ROLE %I PASSWORD %L', session_user, verifier);
    UPDATE yh SET b_xgmm = false WHERE vc_yhdm = session_user;
    INSERT INTO czrz (vc_dz, vc_dx) VALUES ('修改密码', '操作员 ' || session_user);
END
$f$;

CREATE FUNCTION ql_last_change(record text, OUT who text, OUT at text, OUT action text)
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, public
    BEGIN ATOMIC
        SELECT vc_yh, to_char(dt_sj, 'YYYY-MM-DD HH24:MI:SS'), vc_dz FROM czrz
        WHERE vc_dx = '科目筛选' AND (vc_jz = record OR vc_xz = record) ORDER BY l_id DESC LIMIT 1;
    END;
REVOKE ALL ON FUNCTION ql_last_change(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION ql_last_change(text) TO ql_view;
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
        return version3();
    case 3:
        return kVersion4;
    default:
        return version5();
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
