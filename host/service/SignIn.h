#pragma once

#include "host/service/StoredBusinessService.h"
#include "host/service/postgres/PgTransport.h"

#include <QString>

#include <memory>

class SqliteBusinessService;

// What a person gives when the host starts: the database setting (an SQLite
// file, or a PostgreSQL connection URI or libpq key=value string), their user
// name, and their password (empty when none was typed: libpq may still find
// one in ~/.pgpass, PGPASSWORD or a service file), and for a PostgreSQL
// database how the connection is protected.
struct SignInRequest
{
    QString database;
    QString user;
    QString password;
    PgTransport transport = {};
};

// The answer to a sign-in. A wrong user or password is told apart from any
// other failure, so that the log-in dialog can say "用户名或密码错误" without
// saying which of the two was wrong, and ask again. A password typed for a
// user who signs in without one is refused too (NoPassword): it was meant
// for someone else, most often the name left from the last log-in.
struct SignInResult
{
    enum class Outcome { SignedIn, WrongCredentials, NoPassword, Failed };
    Outcome outcome = Outcome::Failed;
    // For the user, in Chinese; empty when signed in.
    QString message;
    // The signed-in user's code as the database spells it.
    QString userCode;
    // The service, working as that user; set only when signed in.
    std::unique_ptr<StoredBusinessService> service;
};

// Whether a database setting names a PostgreSQL database: a libpq connection
// URI (postgresql://…, postgres://…) or a key=value string (host=… dbname=…).
// Anything else is an SQLite file; a file whose name starts like key= is
// written with its folder (./a=b.db).
bool isPostgresSetting(const QString& database);

// The message of a NoPassword answer.
extern const QString kNoPasswordMessage;
// What a disabled user and one without the right to view are told, given
// the user's name.
QString disabledMessage(const QString& user);
QString noViewMessage(const QString& user);

// A user name as user codes and login roles compare: the letters A to Z in
// lower case, as PostgreSQL makes a role of a name that CREATE ROLE is given
// unquoted (the embedded database's codes ignore their case).
QString foldedUserName(const QString& user);

// Signs a person in to the database the setting names. On SQLite the file
// must exist; a user without a password gets in by name alone, the
// password left empty.
SignInResult signIn(const SignInRequest& request);

// As signIn, on a service the caller opened on the request's SQLite file
// (none: as signIn), so that a start reads and checks the file once: a
// signed-in result takes the service; any other answer leaves it with the
// caller for the next try.
SignInResult signIn(const SignInRequest& request, std::unique_ptr<SqliteBusinessService>& opened);
