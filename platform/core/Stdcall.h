#pragma once

// The calling convention of the exports that hosts and modules look up by
// name: the standard Windows one where a platform has several, nothing where
// it has one (as here).
#ifndef stdcall
#if defined(_WIN32) && !defined(_WIN64)
#define stdcall __stdcall
#else
#define stdcall
#endif
#endif
