#pragma once

#include "host/service/StoredBusinessService.h"

#include <memory>

class PgConnection;

// The host's business service on a PostgreSQL server: an office's shared
// ledger, each person signed in as their own login role. The same methods
// and answers as the embedded service; the rules and the rights are the
// server's (see PgStorage), so they hold for every client.
class PgBusinessService final : public StoredBusinessService
{
public:
    // Works over `connection` as its role. Throws EDatabaseError when the
    // database has not this program's schema version.
    explicit PgBusinessService(std::unique_ptr<PgConnection> connection);
    ~PgBusinessService() override;

    // The database and its server as a person reads them ("ledger 于
    // db1:5432"); no password of the setting.
    QString databaseDescription();
    // Whether the connection to the server is encrypted.
    bool encrypted();
};
