// libQLM: the suite's persistent options in the settings file "Mobivane.ini", which lies
// in the folder of the library itself (the program folder). Every program of the suite
// reads and writes the same file; every call goes straight to the file, so a value written
// by one program is seen by the next read in any other.
//
// Every function returns 1 on success and 0 on failure. Failures are: no settings path, a
// null or too small output where the kind checks it, and a write the system refuses. A
// missing file, section or key is no failure: it reads as the empty text, 0, flag 0, an
// all-zero date or time, or (model lookup) the default entry.
//
// Value kinds:
// - text getters (buffer, size): size counts wide characters with the terminating null;
//   fail when the buffer is null or size is below 2; a longer value is cut to size - 1.
// - folder and store page address getters (out): at most 259 characters.
// - integer getters: the decimal number at the start of the stored text (0 when none).
// - option getters: as integer getters, but write *out on every path (0 on failure).
// - flag getters: 1 only when the stored integer is exactly 1; flag setters store "1" for
//   any non-zero value and "0" for zero.
// - dates are stored as "YYYY.MM.DD", times as the twelve digits "YYYYMMDDHHMM".
#pragma once

#include <string>

#include "common/settings_records.h"
#include "platform/base/win_types.h"

#define QLM_API __attribute__((visibility("default")))

extern "C" {

// [config]
QLM_API int QLM_GetLanguage(wchar_t* buffer, int size);
QLM_API int QLM_SetLanguage(const wchar_t* value);
QLM_API int QLM_GetUpdateUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetVexaWebUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetUserGuideUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetFeedbackUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetBugReportUrl(wchar_t* buffer, int size);
// The download server of the firmware revision list (scheme and host, no trailing "/") and
// the page named as the referer of that download.
QLM_API int QLM_GetDownloadServerUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetDownloadRefererUrl(wchar_t* buffer, int size);
// [config] FirmwareSigningKey: the maker's Ed25519 public key (64 hex digits) that every
// downloaded firmware's detached signature must check against; empty: none is flashed.
QLM_API int QLM_GetFirmwareSigningKey(wchar_t* buffer, int size);
QLM_API int QLM_GetAutoUpdate(int* out);
QLM_API int QLM_SetAutoUpdate(int value);
QLM_API int QLM_GetNewVersionMark(int* out);
QLM_API int QLM_SetNewVersionMark(int value);
QLM_API int QLM_IsEverConnectedToPhone(int* out);
// Records that a phone was connected: writes 1 to EverConnectedToPhone.
QLM_API int QLM_SetConnectedToPhone();
// 0 default channel, 1 from beta to official, 2 from official to beta; any other stored
// value reads as 0.
QLM_API int QLM_GetFirmwareUpdateOption(int* out);
QLM_API int QLM_SetFirmwareUpdateOption(int value);
QLM_API int QLM_GetLoadMessageLimit(int* out);
QLM_API int QLM_SetLoadMessageLimit(int value);
// The Ed25519 public key, 64 hexadecimal digits, that signs the suite's update packages;
// empty: no package can be installed.
QLM_API int QLM_GetUpdatePublicKey(wchar_t* buffer, int size);
// The account service: the authentication server's base address (login and logout), the user
// centre's web site and the registration web server (each without a trailing "/"), and the
// signing key (32 lowercase hexadecimal characters) and application key (15 letters) that the
// service gives its clients; both keys are empty in the installed file.
QLM_API int QLM_GetAccountServerUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetAccountUserCenterUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetAccountRegisterUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetAccountSignKey(wchar_t* buffer, int size);
QLM_API int QLM_GetAccountAppKey(wchar_t* buffer, int size);
// The web sites ("scheme://host[:port]", separated by commas) whose firmware download
// addresses a firmware offer from the browser may name; an offer from elsewhere is dropped.
QLM_API int QLM_GetFirmwareOfferSites(wchar_t* buffer, int size);
// The online wallpaper site of the pictures page: its start address, and the hosts (names
// separated by commas) whose links may become download tasks; an empty list allows the host
// of the start address only.
QLM_API int QLM_GetWallpaperSiteUrl(wchar_t* buffer, int size);
QLM_API int QLM_GetWallpaperSiteHosts(wchar_t* buffer, int size);

// [options]
// The comma-separated language list; *count is the number of commas plus one.
QLM_API int QLM_GetLanOptions(wchar_t* buffer, int size, int* count);
// 1 hides the main window to the tray, 0 ends the program.
QLM_API int QLM_GetAppCloseOption(int* out);
QLM_API int QLM_SetAppCloseOption(int value);
// 0 phone storage, 1 SD card.
QLM_API int QLM_GetAppInstallPlaceOption(int* out);
QLM_API int QLM_SetAppInstallPlaceOption(int value);
QLM_API int QLM_GetFileUploadPlaceOption(int* out);
QLM_API int QLM_SetFileUploadPlaceOption(int value);
QLM_API int QLM_GetEnquiryOfAppCloseOption(int* out);
QLM_API int QLM_SetEnquiryOfAppCloseOption(int value);
QLM_API int QLM_IsAutoStartWithComputer(int* out);
QLM_API int QLM_SetAutoStartWithComputer(int value);
QLM_API int QLM_IsAutoStartWhenConnectPhone(int* out);
QLM_API int QLM_SetAutoStartWhenConnectPhone(int value);
QLM_API int QLM_GetIsPopupInstallPlaceWnd(int* out);
QLM_API int QLM_SetIsPopupInstallPlaceWnd(int value);

// [sync]
QLM_API int QLM_GetSameNameAllowed(int* out);
QLM_API int QLM_SetSameNameAllowed(int value);
QLM_API int QLM_GetMediaSyncPath(wchar_t* buffer, int size);
QLM_API int QLM_SetMediaSyncPath(const wchar_t* value);
QLM_API int QLM_GetSyncApp(int* out);
QLM_API int QLM_SetSyncApp(int value);
QLM_API int QLM_GetSyncBase(int* out);
QLM_API int QLM_SetSyncBase(int value);
QLM_API int QLM_GetSyncMode(int* out);
QLM_API int QLM_SetSyncMode(int value);
// An integer despite its name.
QLM_API int QLM_GetPhoneSyncPath(int* out);
QLM_API int QLM_SetPhoneSyncPath(int value);
// The folder of the PC's contact store that the contact synchronisation works on (one vCard
// per contact); empty means the default folder "pim/contacts" under the user's data folder.
QLM_API int QLM_GetPimContactsPath(wchar_t* buffer, int size);
QLM_API int QLM_SetPimContactsPath(const wchar_t* value);
// The folder of the PC's calendar that the Outlook calendar exchange works on (one iCalendar
// file per appointment); empty means the default folder "pim/calendar" under the user's data
// folder.
QLM_API int QLM_GetPimCalendarPath(wchar_t* buffer, int size);
QLM_API int QLM_SetPimCalendarPath(const wchar_t* value);

// [modem]
QLM_API int QLM_GetTransAlertSize(int* out);
QLM_API int QLM_SetTransAlertSize(int value);
QLM_API int QLM_GetTransReset(int* out);
QLM_API int QLM_SetTransReset(int value);
// Fills wYear, wMonth and wDay; every other field is 0.
QLM_API int QLM_GetTransRecentDay(SYSTEMTIME* day);
QLM_API int QLM_SetTransRecentDay(const SYSTEMTIME* day);
QLM_API int QLM_GetTransSentSize(int* out);
QLM_API int QLM_SetTransSentSize(int value);
QLM_API int QLM_GetTransRecvSize(int* out);
QLM_API int QLM_SetTransRecvSize(int value);

// [MPL], [QPL], [APL]: the default entry, and the name of the first key whose value holds
// the model (case-sensitive, anywhere in the value), else the value of "default". A
// matching key name longer than size - 1 fails without falling back.
QLM_API int QLM_GetMPLDefault(wchar_t* buffer, int size);
QLM_API int QLM_GetMPLByModel(const wchar_t* model, wchar_t* out, int size);
QLM_API int QLM_GetQPLDefault(wchar_t* buffer, int size);
QLM_API int QLM_GetQPLByModel(const wchar_t* model, wchar_t* out, int size);
QLM_API int QLM_GetAPLDefault(wchar_t* buffer, int size);
QLM_API int QLM_GetAPLByModel(const wchar_t* model, wchar_t* out, int size);

// [VSM]: the entries of platforms 0, 1 and 2.
QLM_API int QLM_GetMtkVSM(wchar_t* buffer, int size);
QLM_API int QLM_GetQtlVSM(wchar_t* buffer, int size);
QLM_API int QLM_GetArdVSM(wchar_t* buffer, int size);

// [internet]: the proxy record. The caller clears the record before a read. Writing usage
// 0 forgets server, port, account and password; usage 1 keeps account and password only.
// The password is stored protected for the current user.
QLM_API int QLM_GetInternetSettings(InternetSettings* settings);
QLM_API int QLM_SetInternetSettings(const InternetSettings* settings);

// [network]: time-outs of the suite's web transfers, in seconds. A transfer gives up when no
// connection is made within ConnectTimeout, or when it moves less than one byte per second
// for LowSpeedTimeout; 0 (or missing) leaves the caller's default.
QLM_API int QLM_GetConnectTimeout(int* out);
QLM_API int QLM_SetConnectTimeout(int value);
QLM_API int QLM_GetLowSpeedTimeout(int* out);
QLM_API int QLM_SetLowSpeedTimeout(int value);

// [notify]
QLM_API int QLM_IsNotifyCallIn(int* out);
QLM_API int QLM_SetNotifyCallIn(int value);
QLM_API int QLM_IsNotifyMessageIn(int* out);
QLM_API int QLM_SetNotifyMessageIn(int value);

// [app]
QLM_API int QLM_IsAutoStartDownloadWhenStartApp(int* out);
QLM_API int QLM_SetAutoStartDownloadWhenStartApp(int value);
QLM_API int QLM_IsAutoStartInstallWhenConnectPhone(int* out);
QLM_API int QLM_SetAutoStartInstallWhenConnectPhone(int value);
QLM_API int QLM_GetDownloadPath(std::wstring& out);
QLM_API int QLM_SetDownloadPath(const wchar_t* value);

// [backup]
QLM_API int QLM_GetBackupNotification(int* out);
QLM_API int QLM_SetBackupNotification(int value);
QLM_API int QLM_GetBackupPath(std::wstring& out);
QLM_API int QLM_SetBackupPath(const wchar_t* value);
QLM_API int QLM_GetLastBackupTime(SettingTime* time);
QLM_API int QLM_SetLastBackupTime(const SettingTime* time);

// [download]
QLM_API int QLM_GetAppDownloadPath(std::wstring& out);
QLM_API int QLM_SetAppDownloadPath(const wchar_t* value);
QLM_API int QLM_GetThemeDownloadPath(std::wstring& out);
QLM_API int QLM_SetThemeDownloadPath(const wchar_t* value);
QLM_API int QLM_GetWallpaperDownloadPath(std::wstring& out);
QLM_API int QLM_SetWallpaperDownloadPath(const wchar_t* value);
QLM_API int QLM_GetEbookDownloadPath(std::wstring& out);
QLM_API int QLM_SetEbookDownloadPath(const wchar_t* value);
QLM_API int QLM_GetMusicDownloadPath(std::wstring& out);
QLM_API int QLM_SetMusicDownloadPath(const wchar_t* value);
QLM_API int QLM_GetVideoDownloadPath(std::wstring& out);
QLM_API int QLM_SetVideoDownloadPath(const wchar_t* value);
QLM_API int QLM_GetFirmwareDownloadPath(std::wstring& out);
QLM_API int QLM_SetFirmwareDownloadPath(const wchar_t* value);

// [cache]
QLM_API int QLM_GetCachePath(std::wstring& out);
QLM_API int QLM_SetCachePath(const wchar_t* value);
// Time getters clear the record first, also when they fail. Time setters refuse a year
// above 9999, a month, day, hour or minute above 99 and negative fields.
QLM_API int QLM_GetLastSoftCheckTime(SettingTime* time);
QLM_API int QLM_SetLastSoftCheckTime(const SettingTime* time);
QLM_API int QLM_GetLastMobileCheckTime(SettingTime* time);
QLM_API int QLM_SetLastMobileCheckTime(const SettingTime* time);

// [services]
QLM_API int QLM_IsCheckStartupWhenConnectPhone(int* out);
QLM_API int QLM_SetCheckStartupWhenConnectPhone(int value);
QLM_API int QLM_IsCheckMobileWhenConnectPhone(int* out);
QLM_API int QLM_SetCheckMobileWhenConnectPhone(int value);
QLM_API int QLM_IsCheckSoftWhenConnectPhone(int* out);
QLM_API int QLM_SetCheckSoftWhenConnectPhone(int value);

// Store page addresses: [tivola] UrlType names the section that holds them. An empty or
// unknown UrlType gives the empty address with result 1.
QLM_API int QLM_GetTivolaUrlOfGuessYouLikePage(std::wstring& out);
QLM_API int QLM_GetTivolaUrlOfRecommandAppPage(std::wstring& out);
QLM_API int QLM_GetTivolaUrlOfHomePage(std::wstring& out);
QLM_API int QLM_GetTivolaUrlOfAppPage(std::wstring& out);
QLM_API int QLM_GetTivolaUrlOfGamePage(std::wstring& out);
// The store's mobile web service (scheme and host, no trailing "/") and the pass phrase of
// its enciphered download addresses, from the same section as the page addresses.
QLM_API int QLM_GetTivolaStoreServerUrl(std::wstring& out);
QLM_API int QLM_GetTivolaPassPhrase(std::wstring& out);
// [tivola] RequestTimeLimit: the longest a store request may take, in seconds (0 when not set).
QLM_API int QLM_GetTivolaRequestTimeLimit(int* out);

}  // extern "C"
