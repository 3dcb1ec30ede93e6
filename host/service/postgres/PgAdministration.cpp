/*
 * Fills a PostgreSQL database with categories, accounts, filter records, dictionary entries and
 * people, all over one connection. The single-row methods check the business rules where there are
 * any and run one parameterized insert, while `addPerson` also creates or alters the login role
 * behind a user. `createDemoData` drives them all through a sink that forwards each demo item,
 * inside one transaction. The methods it calls open none of their own, so a caller who needs
 * several changes to stand or fall together must begin and commit around them.
 */
#include "host/service/postgres/PgAdministration.h"

#include "host/service/BusinessRules.h"
#include "host/service/DemoData.h"
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgStorage.h"

#include <libpq-fe.h>

namespace {

using P = PgConnection;

const PgStatement kCategory { "adm_ywlb", "INSERT INTO ywlb (l_bh, vc_mc) VALUES ($1::bigint, $2::text)" };
const PgStatement kCategoryNamed { "adm_ywlb_named", "SELECT 1 FROM ywlb WHERE vc_mc = $1::text" };
const PgStatement kAccount { "adm_kmdm",
    "INSERT INTO kmdm (vc_km, vc_kmmc, l_jb) VALUES ($1::text, $2::text, $3::integer)" };
const PgStatement kRecord { "adm_kmsx",
    "INSERT INTO kmsx (l_ywlb, l_jdfx, vc_km) VALUES ($1::bigint, $2::integer, $3::text)" };
const PgStatement kDictionary { "adm_zd",
    "INSERT INTO zd (vc_zdmc, vc_dm, vc_mc, l_xh) VALUES ($1::text, $2::text, $3::text, $4::integer)" };
// Adding a code that is already there only renames the user, so a person can be registered again.
const PgStatement kUser { "adm_yh",
    "INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES ($1::text, $2::text) "
    "ON CONFLICT (vc_yhdm) DO UPDATE SET vc_yhmc = excluded.vc_yhmc" };
// No row means that there is no such role; otherwise the single boolean arrives as the text "t" or
// "f".
const PgStatement kRole { "adm_role",
    "SELECT rolsuper OR rolcreaterole FROM pg_roles WHERE rolname = $1::text" };
// Category 0 is not counted, so a database holding only that one still passes as empty.
const PgStatement kHasData { "adm_has_data", "SELECT count(*) FROM ywlb WHERE l_bh <> 0" };

} // namespace

void PgAdministration::addCategory(qint64 number, const QString& name)
{
    BusinessRules::requireCategory(number, name);
    // Looked up before the insert, so that a name in use is refused with the rule's own text and
    // not a database error.
    if (m_db.run(kCategoryNamed, { P::param(name) }).rows() > 0)
        throw EDatabaseError(BusinessRules::refusal(BusinessRules::Rule::CategoryNameUnique, name));
    m_db.run(kCategory, { P::param(number), P::param(name) });
}

void PgAdministration::addAccount(const QString& code, const QString& name, int level)
{
    BusinessRules::requireAccount(code, level);
    m_db.run(kAccount, { P::param(code), P::param(name), P::param(level) });
}

// Unlike categories and accounts, a record is not checked here; what the database itself accepts
// is the only limit.
void PgAdministration::addRecord(qint64 ywlb, int jdfx, const QString& km)
{
    m_db.run(kRecord, { P::param(ywlb), P::param(jdfx), P::param(km) });
}

void PgAdministration::addDictionaryItem(
    const QString& dictionary, const QString& code, const QString& caption, int order)
{
    m_db.run(kDictionary, { P::param(dictionary), P::param(code), P::param(caption), P::param(order) });
}

QByteArray PgAdministration::identifier(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    // The result includes the surrounding double quotes and doubles any inside: a"b becomes
    // "a""b". Quoting also keeps the letter case, which PostgreSQL would otherwise fold to lower.
    char* quoted = PQescapeIdentifier(m_db.handle(), utf8.constData(), size_t(utf8.size()));
    if (!quoted)
        throw StorageError(StorageError::Kind::Other, QString::fromUtf8(PQerrorMessage(m_db.handle())));
    // Copied first, because libpq allocated the buffer and it must be released with PQfreemem.
    const QByteArray answer(quoted);
    PQfreemem(quoted);
    return answer;
}

PgAdministration::RoleChange PgAdministration::addPerson(
    const QString& code, const QString& name, const QString& password, int grant, ExistingRole existing)
{
    // Role statements take no parameters: the name is quoted as an
    // identifier, the password becomes a verifier quoted as a literal.
    const QByteArray role = identifier(code);
    const PgResult found = m_db.run(kRole, { P::param(code) });
    const bool exists = found.rows() > 0;
    // Tested before `existing` is looked at, so such a role is refused even when it would only be
    // kept.
    if (exists && found.utf8(0, 0) == "t")
        throw StorageError(StorageError::Kind::Other,
            QStringLiteral("角色「%1」是超级用户或可以创建角色，不能作为本系统的用户，未作任何改动。"
                           "请为本系统另建普通的登录角色")
                .arg(code));
    // Keeping leaves the role's password, login attribute and group memberships alone; `password`
    // and `grant` are ignored, and only the user entry and the log are written.
    if (exists && existing == ExistingRole::Keep) {
        m_db.run(kUser, { P::param(code), P::param(name) });
        PgStorage::logPeopleChange(m_db, QStringLiteral("登记操作员"), code, QString(), name);
        return RoleChange::Kept;
    }
    // LOGIN is given in both cases, so an existing role that could not sign in can do so
    // afterwards.
    QByteArray sql = (exists ? "ALTER ROLE " : "CREATE ROLE ") + role + " LOGIN";
    // With an empty password the clause is left out: a new role then has none, and an existing one
    // keeps what it had.
    if (!password.isEmpty()) {
        // Computed on this side, so the statement text carries the verifier and never the password
        // itself.
        const QByteArray verifier = m_db.scramVerifier(password, code);
        char* literal = PQescapeLiteral(m_db.handle(), verifier.constData(), size_t(verifier.size()));
        if (!literal)
            throw StorageError(StorageError::Kind::Other, QString::fromUtf8(PQerrorMessage(m_db.handle())));
        sql += " PASSWORD " + QByteArray(literal);
        PQfreemem(literal);
    }
    m_db.exec(sql);
    // Viewing is granted whatever `grant` holds; its bits only add to it.
    m_db.exec("GRANT ql_view TO " + role);
    // An existing role is brought to exactly these rights: with `grant` 1 it gains ql_edit and
    // loses ql_delete and ql_admin. A role just created has nothing to revoke.
    for (const auto& [bit, group] : { std::pair { 1, "ql_edit" }, std::pair { 2, "ql_delete" },
             std::pair { kAdministrator, "ql_admin" } }) {
        if (grant & bit)
            m_db.exec("GRANT " + QByteArray(group) + " TO " + role);
        else if (exists)
            m_db.exec("REVOKE " + QByteArray(group) + " FROM " + role);
    }
    m_db.run(kUser, { P::param(code), P::param(name) });
    PgStorage::logPeopleChange(m_db, exists ? QStringLiteral("重设操作员") : QStringLiteral("新增操作员"),
        code, QString(),
        QStringLiteral("%1，权限 %2%3")
            .arg(name)
            .arg(grant)
            .arg(password.isEmpty() ? QString() : QStringLiteral("，已设密码")));
    // Tells the caller whether the given password and rights went to a new role or replaced those
    // of an existing one.
    return exists ? RoleChange::Reset : RoleChange::Created;
}

QList<std::pair<QString, PgAdministration::RoleChange>> PgAdministration::createDemoData(
    const std::function<QString(const QString& code)>& passwordOf, ExistingRole existing)
{
    struct Sink final : DemoDataSink
    {
        PgAdministration& admin;
        const std::function<QString(const QString&)>& passwordOf;
        ExistingRole existing;
        QList<std::pair<QString, RoleChange>> roles;
        Sink(PgAdministration& a, const std::function<QString(const QString&)>& p, ExistingRole e)
            : admin(a), passwordOf(p), existing(e)
        {
        }
        void account(const QString& code, const QString& name, int level) override
        {
            admin.addAccount(code, name, level);
        }
        void category(qint64 number, const QString& name) override { admin.addCategory(number, name); }
        void record(qint64 ywlb, int jdfx, const QString& km) override { admin.addRecord(ywlb, jdfx, km); }
        void user(const QString& code, const QString& name, int grant, bool administrator) override
        {
            // `passwordOf` is asked for every user, even one whose existing role is then kept and
            // the password unused.
            roles.append({ code,
                admin.addPerson(
                    code, name, passwordOf(code), grant | (administrator ? kAdministrator : 0), existing) });
        }
        void dictionaryItem(
            const QString& dictionary, const QString& code, const QString& caption, int order) override
        {
            admin.addDictionaryItem(dictionary, code, caption, order);
        }
    } sink(*this, passwordOf, existing);
    m_db.begin();
    try {
        // Checked inside the transaction and before the first write, so a database already in use
        // is refused unchanged.
        if (m_db.run(kHasData).integer(0, 0) > 0)
            throw EDatabaseError(QStringLiteral("数据库「%1」中已有业务数据，不能再生成演示数据")
                                     .arg(QString::fromUtf8(PQdb(m_db.handle()))));
        writeDemoData(sink);
        m_db.commit();
    } catch (...) {
        // PostgreSQL's role statements are transactional, so this takes back created roles and
        // grants along with the rows.
        m_db.rollback();
        throw;
    }
    // Reached only after the commit, so each role listed is one whose change was kept.
    return sink.roles;
}
