#include "host/service/sqlite/SqliteBusinessService.h"

#include "host/service/PasswordHash.h"

#include "host/service/sqlite/ServiceSchema.h"
#include "host/service/sqlite/SqliteDatabase.h"
#include "host/service/sqlite/SqliteStorage.h"

#include <QDir>

namespace {

std::unique_ptr<SqliteStorage> openStorage(const QString& path)
{
    auto db = std::make_unique<SqliteDatabase>(path);
    // A database of a newer program is refused before anything of it
    // changes, the journal mode included.
    ServiceSchema::checkSupported(*db);
    db->enableSharing();
    return std::make_unique<SqliteStorage>(std::move(db));
}

} // namespace

SqliteBusinessService::SqliteBusinessService(const QString& path, const QString& userCode)
    : StoredBusinessService(openStorage(path), userCode)
{
    m_createdSchema = ServiceSchema::upgrade(db()) == 0;
}

SqliteBusinessService::~SqliteBusinessService() = default;

SqliteDatabase& SqliteBusinessService::db()
{
    return static_cast<SqliteStorage&>(storage()).database();
}

void SqliteBusinessService::addCategory(qint64 number, const QString& name)
{
    SqliteStatement(db(), "INSERT INTO ywlb (l_bh, vc_mc) VALUES (?1, ?2)")
        .bind(1, number)
        .bind(2, name)
        .run();
}

void SqliteBusinessService::addAccount(const QString& code, const QString& name, int level)
{
    SqliteStatement(db(), "INSERT INTO kmdm (vc_km, vc_kmmc, l_jb) VALUES (?1, ?2, ?3)")
        .bind(1, code)
        .bind(2, name)
        .bind(3, level)
        .run();
}

void SqliteBusinessService::addUser(const QString& code, const QString& name)
{
    SqliteStatement(db(), "INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES (?1, ?2)")
        .bind(1, code)
        .bind(2, name)
        .run();
}

void SqliteBusinessService::setPassword(const QString& userCode, const QString& password)
{
    if (password.isEmpty())
        throw EDatabaseError(QStringLiteral("密码不能为空。"));
    SqliteStatement update(db(), "UPDATE yh SET vc_mmhash = ?1 WHERE vc_yhdm = ?2");
    update.bind(1, PasswordHash::make(password)).bind(2, userCode).run();
    if (db().changes() == 0)
        throw EDatabaseError(QStringLiteral("数据库 %1 中没有用户“%2”。")
                                 .arg(QDir::toNativeSeparators(db().path()), userCode));
}

std::optional<QString> SqliteBusinessService::authenticate(const QString& user, const QString& password)
{
    SqliteStatement query(db(), "SELECT vc_yhdm, vc_mmhash FROM yh WHERE vc_yhdm = ?1");
    query.bind(1, user);
    if (!query.step()) {
        PasswordHash::verifyDecoy(password);
        return std::nullopt;
    }
    const QString code = query.columnText(0);
    if (query.columnIsNull(1) || PasswordHash::verify(query.columnText(1), password))
        return code;
    return std::nullopt;
}

void SqliteBusinessService::setFormGrant(const QString& userCode, const QString& windowName, int grant)
{
    SqliteStatement(db(),
        "INSERT INTO yhqx (vc_yhdm, vc_ckmc, l_qx) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (vc_yhdm, vc_ckmc) DO UPDATE SET l_qx = excluded.l_qx")
        .bind(1, userCode)
        .bind(2, windowName)
        .bind(3, grant)
        .run();
}

void SqliteBusinessService::addDictionaryItem(
    const QString& dictionary, const QString& code, const QString& caption, int order)
{
    SqliteStatement(db(), "INSERT INTO zd (vc_zdmc, vc_dm, vc_mc, l_xh) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, dictionary)
        .bind(2, code)
        .bind(3, caption)
        .bind(4, order)
        .run();
}
