#pragma once

struct HostOptions;

// qlhost --set-password USER: gives a user of an SQLite database a password
// (a new database gets the demo data first, as at the host's start). The new
// password comes from the environment (HostOptions::kNewPasswordVariable)
// or is typed twice at the terminal without being shown; it is kept only as
// its hash. A PostgreSQL user's password is the server's, and is refused
// here. Tells the user the outcome and answers the process's exit code.
int runSetPassword(const HostOptions& options);
