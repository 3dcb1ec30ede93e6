// People and rights on a PostgreSQL server: login roles and their
// memberships of the group roles, read and changed through the schema's
// functions (PgSchema), which check who may do what. The acting user is
// always the session's role.
#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgStorage.h"

namespace {

using P = PgConnection;

// MEMBER counts direct and inherited-through-other-groups membership alike, and session_user stays
// the login role even after a SET ROLE.
const PgStatement kAdministers { "people_admin", "SELECT pg_has_role(session_user, 'ql_admin', 'MEMBER')" };
// people() reads these columns by position, 0 to 7, so a change of their order here must be made
// there too.
const PgStatement kPeople {
    "people_list",
    "SELECT code, name, can_view, can_edit, can_delete, has_password, enabled, must_change FROM ql_people()"
};
const PgStatement kAdd { "people_add", "SELECT ql_add_person($1::text, $2::text, $3::text, $4::integer)" };
const PgStatement kRights { "people_rights", "SELECT ql_set_rights($1::text, $2::integer)" };
const PgStatement kEnabled { "people_enabled", "SELECT ql_set_enabled($1::text, $2::boolean)" };
const PgStatement kReset { "people_reset", "SELECT ql_reset_password($1::text, $2::text)" };
const PgStatement kChange { "people_change", "SELECT ql_change_password($1::text)" };

// A boolean arrives in PostgreSQL's text form, "t" or "f"; whatever is not exactly "t" counts as
// false.
bool flag(const PgResult& rows, int row, int column)
{
    return rows.utf8(row, column) == "t";
}

} // namespace

// An empty answer means the role may manage people; otherwise the text tells the window why not.
QString PgStorage::peopleRefusal(const QString& /*user*/)
{
    if (flag(m_db->run(kAdministers), 0, 0))
        return {};
    const QString role = m_db->currentUser();
    // One arg() fills both places marked %1, the role's name and the GRANT to run.
    return QStringLiteral("登录角色「%1」不在 ql_admin 组中，不能管理操作员与权限。"
                          "请数据库管理员在服务器上执行 GRANT ql_admin TO %1")
        .arg(role);
}

QList<Person> PgStorage::people(const QString& /*user*/)
{
    const PgResult rows = m_db->run(kPeople);
    QList<Person> people;
    for (int row = 0; row < rows.rows(); ++row) {
        Person person;
        person.code = rows.text(row, 0);
        person.name = rows.text(row, 1);
        // Three boolean columns become one set of bits: t, t, f gives View | Edit.
        person.rights = (flag(rows, row, 2) ? Person::View : 0) | (flag(rows, row, 3) ? Person::Edit : 0)
            | (flag(rows, row, 4) ? Person::Delete : 0);
        // On NULL the field keeps the value a new Person starts with, so "not told" is not turned
        // into "no password".
        if (!rows.isNull(row, 5))
            person.hasPassword = flag(rows, row, 5);
        person.enabled = flag(rows, row, 6);
        person.mustChangePassword = flag(rows, row, 7);
        people.append(person);
    }
    return people;
}

void PgStorage::addPerson(const QString& /*user*/, const Person& person, const QString& password)
{
    // The values follow the order $1 to $4. The password goes into the statement only as a SCRAM
    // verifier, computed here for the new role's name.
    m_db->run(kAdd,
        { P::param(person.code), P::param(person.name), m_db->scramVerifier(password, person.code),
            P::param(person.rights) });
}

void PgStorage::setRights(const QString& /*user*/, const QString& code, int rights)
{
    // The whole set of rights is passed, not a difference from the earlier one.
    m_db->run(kRights, { P::param(code), P::param(rights) });
}

void PgStorage::setEnabled(const QString& /*user*/, const QString& code, bool enabled)
{
    m_db->run(kEnabled, { P::param(code), enabled ? QByteArray("true") : QByteArray("false") });
}

void PgStorage::resetPassword(const QString& /*user*/, const QString& code, const QString& password)
{
    m_db->run(kReset, { P::param(code), m_db->scramVerifier(password, code) });
}

bool PgStorage::checkPassword(const QString& /*user*/, const QString& password)
{
    // The password is tried for this connection's own role, whatever user the caller names.
    return m_db->acceptsPassword(password);
}

void PgStorage::changePassword(const QString& /*user*/, const QString& password)
{
    // The statement takes no role name, so the verifier must be made for the connected role.
    m_db->run(kChange, { m_db->scramVerifier(password, m_db->currentUser()) });
    // Told only after the statement has returned: if run() throws, the connection is not given a
    // password the server did not take.
    m_db->passwordChanged(password);
}
