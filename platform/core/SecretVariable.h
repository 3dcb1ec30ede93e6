#pragma once

#include <QString>

// Takes a secret (a password) out of the process's environment: answers the
// variable's value (local 8-bit text) and removes the variable, so that what
// the process starts does not inherit it, and overwrites its bytes where the
// system keeps the environment the process was started with, which others
// of the same user (or an administrator) read in /proc/PID/environ for as
// long as the process runs. Empty when the variable is not set.
//
// Call it early, before other threads read the environment.
QString TakeSecretVariable(const char* name);
