#pragma once

#include "host/service/SignIn.h"

// Signs in to a PostgreSQL server: libpq connects as the request's user
// (the letters A to Z in lower case: names compare as on the embedded
// database) with its password (SCRAM, as the server asks), or, when the
// password is empty, with what libpq finds itself (~/.pgpass, PGPASSWORD, a
// service file). A refused user or password is WrongCredentials; a password
// the server did not ask for, NoPassword; a server that cannot be reached, or
// a database without this program's tables, Failed with a Chinese message
// that says which.
SignInResult signInPostgres(const SignInRequest& request);
