// The usage-statistics library: counts user actions and describes the host they ran on.
// Events and host descriptions are kept in "TallyoEvents.txt" in the program folder; they
// leave the machine only when an upload address is set in "Tallyo.ini" beside the library:
//
//     [upload]
//     Address=https://stats.example/collect
//
// With no address set, the upload functions do nothing and succeed. The account field and the
// proxy credentials of a host description are never written or uploaded.
#pragma once

#ifdef __cplusplus
#include <cstddef>
extern "C" {
#endif

#define TALLYO_API __attribute__((visibility("default")))

// The host description. Texts are narrow in the ANSI code page, zero-terminated and
// zero-padded; a field that fills its whole size is taken without a terminator.
#pragma pack(push, 1)
typedef struct UsageHostInfo {
    char reserved;
    char phoneModel[32];
    char firmwareVersion[32];
    char platformType[16];
    char productId[16];
    char programVersion[32];
    char account[128];  // login token at login: never recorded
    char deviceId[32];
    char phoneState[64];
    char proxy[128];
    char proxyCredentials[128];  // never recorded
} UsageHostInfo;
#pragma pack(pop)

// Results are 1 for success and 0 for failure. Every function is safe from any thread; the
// others do nothing and return 0 before tlyo_initialize and after tlyo_uninitialize.
TALLYO_API int tlyo_initialize(void);
// Keeps the host description for the next upload and appends it to the local file.
TALLYO_API int tlyo_hostinfo(const UsageHostInfo* info);
// Appends one counted user action.
TALLYO_API int tlyo_record(int event);
// Uploads the latest host description (a new statistics session).
TALLYO_API int tlyo_uploadstart(void);
// Uploads the actions recorded since the last successful upload, which then leave the file.
TALLYO_API int tlyo_uploadaction(void);
TALLYO_API int tlyo_uninitialize(void);

#ifdef __cplusplus
}
static_assert(sizeof(UsageHostInfo) == 609);
static_assert(offsetof(UsageHostInfo, account) == 129);
static_assert(offsetof(UsageHostInfo, deviceId) == 257);
static_assert(offsetof(UsageHostInfo, proxyCredentials) == 481);
#endif
