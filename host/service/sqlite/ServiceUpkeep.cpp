/*
 * Runs the single-row writes behind the host's own data on the connection it is handed. It opens
 * no transaction: a caller that needs several writes, or a write and its log row, to stand or fall
 * together must hold one around the calls. Categories and accounts pass BusinessRules first; the
 * other writes rely on the tables' constraints.
 */
#include "host/service/sqlite/ServiceUpkeep.h"

#include "host/service/sqlite/SqliteDatabase.h"

#include "host/service/BusinessRules.h"

namespace ServiceUpkeep {

void addCategory(SqliteDatabase& db, qint64 number, const QString& name)
{
    BusinessRules::requireCategory(number, name);
    // Asking first gives the user the refusal text instead of a trigger's abort. A name that
    // another connection adds in between is still refused by the trigger.
    if (SqliteStatement(db, "SELECT 1 FROM ywlb WHERE vc_mc = ?1").bind(1, name).step())
        throw EDatabaseError(BusinessRules::refusal(BusinessRules::Rule::CategoryNameUnique, name));
    SqliteStatement(db, "INSERT INTO ywlb (l_bh, vc_mc) VALUES (?1, ?2)").bind(1, number).bind(2, name).run();
}

void addAccount(SqliteDatabase& db, const QString& code, const QString& name, int level)
{
    BusinessRules::requireAccount(code, level);
    SqliteStatement(db, "INSERT INTO kmdm (vc_km, vc_kmmc, l_jb) VALUES (?1, ?2, ?3)")
        .bind(1, code)
        .bind(2, name)
        .bind(3, level)
        .run();
}

void addUser(SqliteDatabase& db, const QString& code, const QString& name)
{
    // The code's key ignores case, so "Admin" fails beside "admin".
    SqliteStatement(db, "INSERT INTO yh (vc_yhdm, vc_yhmc) VALUES (?1, ?2)")
        .bind(1, code)
        .bind(2, name)
        .run();
}

void setFormGrant(SqliteDatabase& db, const QString& userCode, const QString& windowName, int grant)
{
    // A new grant replaces the old one, bits and all: 3 followed by 4 leaves 4, not 7.
    SqliteStatement(db,
        "INSERT INTO yhqx (vc_yhdm, vc_ckmc, l_qx) VALUES (?1, ?2, ?3) "
        "ON CONFLICT (vc_yhdm, vc_ckmc) DO UPDATE SET l_qx = excluded.l_qx")
        .bind(1, userCode)
        .bind(2, windowName)
        .bind(3, grant)
        .run();
}

void addDictionaryItem(
    SqliteDatabase& db, const QString& dictionary, const QString& code, const QString& caption, int order)
{
    SqliteStatement(db, "INSERT INTO zd (vc_zdmc, vc_dm, vc_mc, l_xh) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, dictionary)
        .bind(2, code)
        .bind(3, caption)
        .bind(4, order)
        .run();
}

} // namespace ServiceUpkeep
