// libTessel, the firmware manifest library: splits a phone's firmware version text into its
// project keys, reads the firmware manifest that the maker's firmware interface answers, and
// compares firmware versions.
//
// Firmware version texts (case-sensitive, at most 128 characters):
//     version = project "_" [ "BETA_" ] "V" number *( "." number ) [ "_" date ]
//     project = 1*32 ( letter / digit / "-" )
//     number  = 1*9 digit
//     date    = 8 digit                                  ; YYYYMMDD, the build day
// for example "Z1_V2.1.0_20140301" (project "Z1", official) or "Z1_BETA_V2.2.0_20140501"
// (project "Z1", beta). The official channel's key is the project, the beta channel's key is
// the project followed by "_BETA".
//
// Versions compare by their numbers, left to right, a missing number counting as 0
// ("2.1" equals "2.1.0"); equal numbers compare by the date when both texts carry one.
// Besides whole version texts, a bare "V2.1.0" or "2.1.0" can be compared.
//
// The firmware manifest (UTF-8 text; at most 256 KiB):
//     tessel-manifest 1
//     project=Z1
//     offer=Z1_V2.2.0_20140501
//     date=2014-05-01
//     size=314572800
//     url=http://download.example/firmware/update.zip
//     notes=1. first line\n2. second line
// The first line is fixed. Every further line is "key=value" (a "\r" before the line end is
// dropped; blank lines are skipped); in values "\n" stands for a line end and "\\" for "\".
// Unknown keys are skipped; a key given twice, a line without "=" or an unknown escape make
// the manifest malformed. A manifest without "offer" (or with an empty one) offers nothing;
// an offer needs "size" (decimal, 0 to 2147483647) and an "http://" or "https://" "url".
//
// Texts are copied into std::wstring outs, so no result can overrun a buffer; null outs are
// skipped unless noted. Nothing here throws across the library boundary.
#pragma once

#include <string>

#define TESSEL_API __attribute__((visibility("default")))

// Results of libTessel_Check.
enum TesselCheckResult {
    TESSEL_CHECK_BAD_ARGUMENT = 0,
    TESSEL_CHECK_TRANSFER_FAILED = 1,  // the transfer result was not 0; the file is not read
    TESSEL_CHECK_UNREADABLE = 2,       // missing, too large or malformed manifest
    TESSEL_CHECK_NO_OFFER = 3,
    TESSEL_CHECK_OFFER = 4,
};

extern "C" {

// Splits `version`. `flags` is reserved and must be 0. True fills the official key (required),
// the beta key and the beta flag (1 for a beta firmware, else 0); false leaves them as they
// were.
TESSEL_API int libTessel_ParseProjectInfo(const wchar_t* version, int flags,
                                          std::wstring* officialKey, std::wstring* betaKey,
                                          int* isBeta);

// Reads the manifest at `manifestPath` (a UTF-8 path in wide text) after a transfer that
// ended with `transferResult` (0: success). TESSEL_CHECK_OFFER fills the project, the size in
// bytes, and the offered version, release date, download address and release notes; any other
// result leaves the outs as they were.
TESSEL_API int libTessel_Check(int transferResult, const wchar_t* manifestPath,
                               std::wstring* project, int* sizeBytes, std::wstring* version,
                               std::wstring* releaseDate, std::wstring* url,
                               std::wstring* description);

// True when both texts are versions; then *isNewer (required) is 1 when `offered` is newer
// than `current`, else 0. False leaves it as it was.
TESSEL_API int libTessel_IsNewVersion(const wchar_t* offered, const wchar_t* current, int* isNewer);

}  // extern "C"
