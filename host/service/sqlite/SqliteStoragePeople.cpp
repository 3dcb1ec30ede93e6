// People and rights in an SQLite file: the rows of yh and yhqx, which are
// also what sign-in and the business methods read.
#include "host/service/PasswordHash.h"
#include "host/service/StoredBusinessService.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "host/service/sqlite/SqliteStorage.h"

namespace {

// A right as kept in yhqx: bit 2 withholds viewing, so that a right written
// before there was a view right still lets its user view.
qint64 storedRights(int rights)
{
    // The view bit is kept inverted: rights of 0 are stored as 4, and View alone is stored as 0.
    return (rights & (Person::Edit | Person::Delete)) | ((rights & Person::View) ? 0 : 4);
}

// Undoes storedRights. A stored 0, which is also what people() supplies when there is no row,
// therefore shows as View alone.
int shownRights(qint64 stored)
{
    return int(stored & (Person::Edit | Person::Delete)) | ((stored & 4) ? 0 : Person::View);
}

void writeRights(SqliteDatabase& db, const QString& code, int rights)
{
    // A person has one row per window, so a second write replaces the earlier rights instead of
    // adding to them.
    SqliteStatement(db,
        "INSERT INTO yhqx (vc_yhdm, vc_ckmc, l_qx) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (vc_yhdm, vc_ckmc) DO UPDATE SET l_qx = excluded.l_qx")
        .bind(1, code)
        .bind(2, StoredBusinessService::kKmsxwhWindow)
        .bind(3, storedRights(rights))
        .run();
}

} // namespace

QString SqliteStorage::peopleRefusal(const QString& user)
{
    // An empty answer means permission. An unknown user yields no row and gets the same refusal as
    // one who is not an administrator.
    SqliteStatement query(*m_db, "SELECT l_gly FROM yh WHERE vc_yhdm = ?1");
    if (query.bind(1, user).step() && query.columnInt(0) != 0)
        return {};
    return QStringLiteral("用户「%1」不是管理员，不能管理操作员与权限").arg(user);
}

QList<Person> SqliteStorage::people(const QString& user)
{
    // The left join keeps people who have no rights row for this window. When ?3 is 0 the list
    // shrinks to the user's own row.
    SqliteStatement query(*m_db,
        "SELECT y.vc_yhdm, y.vc_yhmc, coalesce(q.l_qx, 0), y.vc_mmhash IS NOT NULL, y.l_ty, y.l_xgmm "
        "FROM yh y LEFT JOIN yhqx q ON q.vc_yhdm = y.vc_yhdm AND q.vc_ckmc = ?2 "
        "WHERE ?3 OR y.vc_yhdm = ?1 ORDER BY y.vc_yhdm");
    query.bind(1, user)
        .bind(2, StoredBusinessService::kKmsxwhWindow)
        .bind(3, qint64(peopleRefusal(user).isEmpty()));
    QList<Person> people;
    while (query.step()) {
        Person person;
        person.code = query.columnText(0);
        person.name = query.columnText(1);
        person.rights = shownRights(query.columnInt(2));
        person.hasPassword = query.columnInt(3) != 0;
        person.enabled = query.columnInt(4) == 0;
        person.mustChangePassword = query.columnInt(5) != 0;
        people.append(person);
    }
    return people;
}

void SqliteStorage::addPerson(const QString& /*user*/, const Person& person, const QString& password)
{
    // This issues its own BEGIN IMMEDIATE and bypasses m_depth, so it must not run between begin()
    // and commit(). If writing the rights throws, the new person is rolled back too.
    SqliteTransaction transaction(*m_db);
    SqliteStatement(*m_db, "INSERT INTO yh (vc_yhdm, vc_yhmc, vc_mmhash, l_xgmm) VALUES (?1, ?2, ?3, 1)")
        .bind(1, person.code)
        .bind(2, person.name)
        .bind(3, PasswordHash::make(password))
        .run();
    writeRights(*m_db, person.code, person.rights);
    transaction.commit();
}

void SqliteStorage::setRights(const QString& /*user*/, const QString& code, int rights)
{
    writeRights(*m_db, code, rights);
}

void SqliteStorage::setEnabled(const QString& /*user*/, const QString& code, bool enabled)
{
    // The column holds the opposite of the argument: 1 means disabled. A code that matches nobody
    // changes no row and raises no error.
    SqliteStatement(*m_db, "UPDATE yh SET l_ty = ?1 WHERE vc_yhdm = ?2")
        .bind(1, qint64(enabled ? 0 : 1))
        .bind(2, code)
        .run();
}

void SqliteStorage::resetPassword(const QString& /*user*/, const QString& code, const QString& password)
{
    // Setting l_xgmm to 1 makes people() report mustChangePassword; changePassword clears it
    // again.
    SqliteStatement(*m_db, "UPDATE yh SET vc_mmhash = ?1, l_xgmm = 1 WHERE vc_yhdm = ?2")
        .bind(1, PasswordHash::make(password))
        .bind(2, code)
        .run();
}

bool SqliteStorage::checkPassword(const QString& user, const QString& password)
{
    SqliteStatement query(*m_db, "SELECT vc_mmhash FROM yh WHERE vc_yhdm = ?1");
    if (!query.bind(1, user).step())
        return false;
    // A NULL hash is what people() reports as hasPassword false; only the empty password matches
    // it.
    if (query.columnIsNull(0))
        return password.isEmpty();
    return PasswordHash::verify(query.columnText(0), password);
}

void SqliteStorage::changePassword(const QString& user, const QString& password)
{
    SqliteTransaction transaction(*m_db);
    SqliteStatement(*m_db, "UPDATE yh SET vc_mmhash = ?1, l_xgmm = 0 WHERE vc_yhdm = ?2")
        .bind(1, PasswordHash::make(password))
        .bind(2, user)
        .run();
    // Goes through the same connection, so the entry commits or rolls back with the new hash. Both
    // values are empty and are stored as NULL, which keeps the password out of the log.
    logPeopleChange(user, QStringLiteral("修改密码"), user, QString(), QString());
    transaction.commit();
}
