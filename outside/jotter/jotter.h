// The logging library: printf-style lines with a time stamp and thread id, written to
// "log/<program>.log" in the program folder. Safe to call from any thread, before
// LOG_Init (lines are then dropped) and after LOG_Free.
//
// Never hand a secret (password, token, key, message content the user did not ask to
// log) to these functions: log files are plain text readable by whoever gets the folder.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define JOTTER_API __attribute__((visibility("default")))

// Line severities; a line is written when its severity is at most the current level.
enum { LOG_SEVERITY_ERROR = 1, LOG_SEVERITY_INFO = 3, LOG_SEVERITY_VERBOSE = 5 };

// Opens the log file of the running program. Returns 1 on success, 0 when the file
// cannot be opened. A second call while open does nothing and returns 1.
JOTTER_API int LOG_Init(void);
// Sets the level (3 by default: errors and information, no verbose lines).
JOTTER_API void LOG_Level(int level);
JOTTER_API void LOG_Info(const char* format, ...) __attribute__((format(printf, 1, 2)));
JOTTER_API void LOG_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
JOTTER_API void LOG_Verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Closes the log file.
JOTTER_API void LOG_Free(void);

#ifdef __cplusplus
}
#endif
