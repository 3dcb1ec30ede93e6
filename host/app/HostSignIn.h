#pragma once

#include "host/service/postgres/PgTransport.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class HostLedgers;
class SqliteBusinessService;
struct SignInResult;

// Who works with the host: signs a person in to a ledger at the host's
// start.
namespace HostSignIn {

struct Request
{
    // The user and password given at the start (may be empty).
    QString user;
    QString password;
    // How a server connection is protected.
    PgTransport transport;
    // Whether a person can answer the log-in dialog.
    bool canAsk = false;
    // The one who signed in last, for the dialog when no user is given.
    QString lastUser;
    // Makes a ledger ready before signing in to it (an SQLite file made with
    // the demo data, say) and answers the service it opened on an SQLite
    // file, which each try signs in on instead of opening and checking the
    // file again (none for a server); raises a QlError when it cannot be.
    std::function<std::unique_ptr<SqliteBusinessService>*(const QString& database)> prepare;
};

// Signs in to the ledger selected in `ledgers`, or to the one the person
// selects in the log-in dialog (it stays selected there).
//
// With a user given, it first signs in with `password` (from the
// environment; may be empty): a user without a password (and none in the
// environment), or with the right one there, gets in without a dialog, as
// scripts and screenshots need.
// Otherwise the log-in dialog asks, the given user already filled in (or,
// when none is given, `lastUser`). When nobody can answer a dialog (a
// screenshot run, the offscreen platform) only the first way is tried, with
// the default user when none is given, and a wrong or missing password
// raises a QlError that says what to give instead of waiting for a person.
//
// A person whose password an administrator gave (a new person, a reset)
// sets a new one before they get in; without a dialog the sign-in fails and
// says so.
//
// Answers the signed-in result, or nothing when the person cancelled the
// log-in. A failure other than a wrong pair raises a QlError, unless the
// person can choose another ledger in the dialog, which then says it. The
// dialog says "连接未加密" for a server when its connections may go in the
// clear.
std::optional<SignInResult> run(HostLedgers& ledgers, const Request& request);

} // namespace HostSignIn
