/*
 * Puts a PostgreSQL connection behind the stored business service: the schema is checked first,
 * then the storage takes the connection over, and later calls reach it through that storage.
 */
#include "host/service/postgres/PgBusinessService.h"

#include "host/service/postgres/PgConnection.h"
#include "host/service/postgres/PgSchema.h"
#include "host/service/postgres/PgStorage.h"

#include <libpq-fe.h>

namespace {

std::unique_ptr<PgStorage> checkedStorage(std::unique_ptr<PgConnection> connection)
{
    // Checked before the base class is built: a throw here closes the connection and leaves no
    // half-made service.
    PgSchema::checkSupported(*connection);
    return std::make_unique<PgStorage>(std::move(connection));
}

} // namespace

PgBusinessService::PgBusinessService(std::unique_ptr<PgConnection> connection)
    : StoredBusinessService(checkedStorage(std::move(connection)), QString())
{
    // The role is asked of the server, which takes the storage's connection, so the base starts
    // with an empty user.
    setCurrentUser(static_cast<PgStorage&>(storage()).connection().currentUser());
}

PgBusinessService::~PgBusinessService() = default;

bool PgBusinessService::encrypted()
{
    return static_cast<PgStorage&>(storage()).connection().encrypted();
}

QString PgBusinessService::databaseDescription()
{
    pg_conn* conn = static_cast<PgStorage&>(storage()).connection().handle();
    // Null after a failed reconnect.
    if (!conn)
        return QStringLiteral("PostgreSQL");
    return QStringLiteral("%1 于 %2:%3")
        .arg(QString::fromUtf8(PQdb(conn)), QString::fromUtf8(PQhost(conn)), QString::fromUtf8(PQport(conn)));
}
