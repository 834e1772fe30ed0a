// The device library's plain entry points. A program that loads the library calls
// korInitialize once at start-up and korCleanup once at exit.
#pragma once

#include "common/connection_manager.h"
#include "common/kor_last_error.h"
#include "common/korlib_api.h"

extern "C" {

// Creates the connection manager and returns it; a second call returns the same one.
KORLIB_API vexa::IConnectionManager* korInitialize();
// Destroys the connection manager, when there is one; returns 0.
KORLIB_API int korCleanup();
// The connection manager, or null outside korInitialize ... korCleanup.
KORLIB_API vexa::IConnectionManager* korGetBridge();
// The process-wide last-error code (see kor_last_error.h), 0 until something sets it.
KORLIB_API int korGetLastError();
// Stores code as the last-error code and returns it.
KORLIB_API int korSetLastError(int code);
}
