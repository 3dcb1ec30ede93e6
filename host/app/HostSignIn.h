#pragma once

#include <QString>

#include <memory>
#include <optional>

class SqliteBusinessService;

struct SignInRequest;
struct SignInResult;

// Who works with the host: signs a person in to the database at the host's
// start.
namespace HostSignIn {

// The request names the database, how a server connection is protected, and
// the user and password given at the start (may be empty).
//
// With a user given, it first signs in with `password` (from the
// environment; may be empty): a user without a password (and none in the
// environment), or with the right one there, gets in without a dialog, as
// scripts and screenshots need.
// Otherwise the log-in dialog asks, the given user already filled in (or,
// when none is given, `lastUser`: the one who signed in last). When
// nobody can answer a dialog (`canAsk` false: a screenshot run, the
// offscreen platform) only the first way is tried, with the default user
// when none is given, and a wrong or missing password raises a QlError that
// says what to give instead of waiting for a person.
//
// Answers the signed-in result, or nothing when the person cancelled the
// log-in. A failure other than a wrong pair raises a QlError. The dialog
// says "连接未加密" for a server when its connections may go in the clear.
//
// `opened`, when given, is a service the host already opened on the
// request's SQLite file: every try signs in on it instead of opening the
// file again.
std::optional<SignInResult> run(const SignInRequest& request, bool canAsk, const QString& lastUser = {},
    std::unique_ptr<SqliteBusinessService> opened = {});

} // namespace HostSignIn
