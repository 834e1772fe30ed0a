// The exported functions of libQLM: each binds one key of the settings file to its value
// kind. Nothing escapes to the caller as an exception.
#include "settings/QLM.h"

#include "settings/proxy_settings.h"
#include "settings/settings_file.h"
#include "settings/value_kinds.h"

namespace {

using namespace vexa::settings;

// The path is taken anew for every call, so that a process that points the program folder
// elsewhere (the tests do) is served from there.
SettingsFile Settings() {
    // Each exported function calls this inside its lambda, not before it, so an exception thrown
    // while the file object is being made is caught by Guarded as well. The object is a temporary:
    // it lives until the end of the one statement that uses it, and nothing is kept between a read
    // and a later write.
    return SettingsFile::BesideLibrary();
}

// Runs the operation at once and passes its int result through unchanged. Because the lambda is
// finished before this returns, callers can capture their parameters by reference. The result type
// is fixed as int, so a helper bound through it has to return something that converts to int.
template <typename Operation>
int Guarded(Operation&& operation) noexcept {
    // The catch-all is what makes noexcept workable: an exception that left this function would
    // end the process through std::terminate, and the callers sit behind a C interface that has no
    // way to receive one.
    try {
        return operation();
    } catch (...) {
        // An exception of any type becomes 0, and its details are dropped. Output parameters are
        // not reset here, so whatever a helper had written before it threw stays in the caller's
        // buffer or variable.
        return 0;
    }
}

}  // namespace

extern "C" {

// Buffer and size go to GetText untouched; null pointers and sizes are not checked at this level,
// so any rule about them belongs in the helper. The braced pair is section first, then key, and
// the getter and setter must name the same pair or a stored value will not be found again.
int QLM_GetLanguage(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"config", L"Language"}, buffer, size); });
}

int QLM_SetLanguage(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"config", L"Language"}, value); });
}

// This address and the ones after it have a getter but no matching setter here, so a program using
// these exports can read them but changes them only by editing the settings file.
int QLM_GetUpdateUrl(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"config", L"UpdateUrl"}, buffer, size); });
}

int QLM_GetVexaWebUrl(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"config", L"VexaWebsite"}, buffer, size); });
}

int QLM_GetUserGuideUrl(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"config", L"UserGuide"}, buffer, size); });
}

int QLM_GetFeedbackUrl(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"config", L"Feedback"}, buffer, size); });
}

int QLM_GetBugReportUrl(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"config", L"BugReport"}, buffer, size); });
}

int QLM_GetDownloadServerUrl(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"DownloadServer"}, buffer, size);
    });
}

int QLM_GetDownloadRefererUrl(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"DownloadReferer"}, buffer, size);
    });
}

// The key is handed out as plain text by the same helper as the addresses. No decoding or format
// check happens at this level, so the caller has to parse what it receives.
int QLM_GetFirmwareSigningKey(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"FirmwareSigningKey"}, buffer, size);
    });
}

// Flags are read into an int through a pointer, separately from the function's own return value. A
// caller must look at both: the return value reports on the call, while the setting itself is in
// the output.
int QLM_GetAutoUpdate(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"config", L"AutoUpdate"}, out); });
}

int QLM_SetAutoUpdate(int value) {
    return Guarded([&] { return SetFlag(Settings(), {L"config", L"AutoUpdate"}, value); });
}

// The exported name and the stored key differ, HaveNewVersion being the one in the file. Renaming
// the export is harmless to existing files, while renaming the key would cut them off from their
// stored value.
int QLM_GetNewVersionMark(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"config", L"HaveNewVersion"}, out); });
}

int QLM_SetNewVersionMark(int value) {
    return Guarded([&] { return SetFlag(Settings(), {L"config", L"HaveNewVersion"}, value); });
}

int QLM_IsEverConnectedToPhone(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"config", L"EverConnectedToPhone"}, out); });
}

// Takes no argument and always writes 1. No export here writes 0 to this key, so once set the mark
// stays until the file itself is changed, which is what lets the getter answer for the whole past
// and not just the present connection.
int QLM_SetConnectedToPhone() {
    return Guarded([&] { return SetFlag(Settings(), {L"config", L"EverConnectedToPhone"}, 1); });
}

// Reading uses a helper made for this one setting, while the setter below stores a plain integer.
// Any special treatment of the value therefore happens on the way out, not when it is stored.
int QLM_GetFirmwareUpdateOption(int* out) {
    return Guarded([&] {
        return GetFirmwareOption(Settings(), {L"config", L"FirmwareUpdateOption"}, out);
    });
}

// The number is passed on without a range check at this level, so a new option value needs no
// change here, but GetFirmwareOption has to know how to treat it.
int QLM_SetFirmwareUpdateOption(int value) {
    return Guarded([&] {
        return SetInteger(Settings(), {L"config", L"FirmwareUpdateOption"}, value);
    });
}

int QLM_GetLoadMessageLimit(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"config", L"MsgLoadLimitNum"}, out); });
}

int QLM_SetLoadMessageLimit(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"config", L"MsgLoadLimitNum"}, value); });
}

// The timeouts live in the network section and not in config. They are plain integers with no unit
// conversion here, so the reader and the writer have to agree on the unit.
int QLM_GetConnectTimeout(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"network", L"ConnectTimeout"}, out); });
}

int QLM_SetConnectTimeout(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"network", L"ConnectTimeout"}, value); });
}

int QLM_GetLowSpeedTimeout(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"network", L"LowSpeedTimeout"}, out); });
}

int QLM_SetLowSpeedTimeout(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"network", L"LowSpeedTimeout"}, value); });
}

int QLM_GetUpdatePublicKey(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"UpdatePublicKey"}, buffer, size);
    });
}

int QLM_GetAccountServerUrl(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"AccountServer"}, buffer, size);
    });
}

int QLM_GetAccountUserCenterUrl(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"AccountUserCenter"}, buffer, size);
    });
}

int QLM_GetAccountRegisterUrl(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"AccountRegisterServer"}, buffer, size);
    });
}

int QLM_GetAccountSignKey(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"AccountSignKey"}, buffer, size);
    });
}

int QLM_GetAccountAppKey(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"AccountAppKey"}, buffer, size);
    });
}

int QLM_GetFirmwareOfferSites(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"FirmwareOfferSites"}, buffer, size);
    });
}

int QLM_GetWallpaperSiteUrl(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"WallpaperSiteUrl"}, buffer, size);
    });
}

int QLM_GetWallpaperSiteHosts(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"config", L"WallpaperSiteHosts"}, buffer, size);
    });
}

// Reads the Languages key of the options section, the list of choices, which is separate from the
// single chosen Language in config. There are two outputs: the text goes to the buffer and the
// number of entries to count. Setting a language does not check it against this list at this
// level.
int QLM_GetLanOptions(wchar_t* buffer, int size, int* count) {
    return Guarded([&] {
        return GetList(Settings(), {L"options", L"Languages"}, buffer, size, count);
    });
}

// Options are read with GetOption but written with SetInteger, and the same split holds for the
// install and upload places below. Replacing GetOption with GetInteger would bypass whatever
// handling the helper gives to option values.
int QLM_GetAppCloseOption(int* out) {
    return Guarded([&] { return GetOption(Settings(), {L"options", L"CloseOption"}, out); });
}

int QLM_SetAppCloseOption(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"options", L"CloseOption"}, value); });
}

int QLM_GetAppInstallPlaceOption(int* out) {
    return Guarded([&] { return GetOption(Settings(), {L"options", L"InstallPlaceOption"}, out); });
}

int QLM_SetAppInstallPlaceOption(int value) {
    return Guarded([&] {
        return SetInteger(Settings(), {L"options", L"InstallPlaceOption"}, value);
    });
}

int QLM_GetFileUploadPlaceOption(int* out) {
    return Guarded([&] { return GetOption(Settings(), {L"options", L"UploadPlaceOption"}, out); });
}

int QLM_SetFileUploadPlaceOption(int value) {
    return Guarded([&] {
        return SetInteger(Settings(), {L"options", L"UploadPlaceOption"}, value);
    });
}

// This is a separate flag from CloseOption above: one holds the choice, the other is a yes or no
// under its own key. Changing either leaves the other as it was, so a caller that means to change
// both has to make two calls.
int QLM_GetEnquiryOfAppCloseOption(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"options", L"EnquiryCloseOption"}, out); });
}

int QLM_SetEnquiryOfAppCloseOption(int value) {
    return Guarded([&] { return SetFlag(Settings(), {L"options", L"EnquiryCloseOption"}, value); });
}

int QLM_IsAutoStartWithComputer(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"options", L"AutoStartWithComputer"}, out);
    });
}

// Only the preference is recorded. No start-up entry is registered with Windows here, so a caller
// that changes this flag has to bring the system's own state into line separately.
int QLM_SetAutoStartWithComputer(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"options", L"AutoStartWithComputer"}, value);
    });
}

int QLM_IsAutoStartWhenConnectPhone(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"options", L"AutoStartWhenConnectPhone"}, out);
    });
}

int QLM_SetAutoStartWhenConnectPhone(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"options", L"AutoStartWhenConnectPhone"}, value);
    });
}

int QLM_GetIsPopupInstallPlaceWnd(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"options", L"IsPopupInstallPlaceWnd"}, out);
    });
}

int QLM_SetIsPopupInstallPlaceWnd(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"options", L"IsPopupInstallPlaceWnd"}, value);
    });
}

int QLM_GetSameNameAllowed(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"sync", L"SameName"}, out); });
}

int QLM_SetSameNameAllowed(int value) {
    return Guarded([&] { return SetFlag(Settings(), {L"sync", L"SameName"}, value); });
}

// This path is read as plain text into a caller's buffer, unlike the download folders, which go
// through GetFolder into a std::wstring. Folder handling done by GetFolder therefore does not
// apply to this value.
int QLM_GetMediaSyncPath(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"sync", L"MediaPath"}, buffer, size); });
}

int QLM_SetMediaSyncPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"sync", L"MediaPath"}, value); });
}

int QLM_GetSyncApp(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"sync", L"SyncApp"}, out); });
}

int QLM_SetSyncApp(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"sync", L"SyncApp"}, value); });
}

int QLM_GetSyncBase(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"sync", L"SyncBase"}, out); });
}

int QLM_SetSyncBase(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"sync", L"SyncBase"}, value); });
}

int QLM_GetSyncMode(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"sync", L"SyncMode"}, out); });
}

int QLM_SetSyncMode(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"sync", L"SyncMode"}, value); });
}

// Despite its name, this setting is an integer and not a path string, so it cannot be used where
// the text of MediaPath is expected. Reader and writer must both keep to the integer kind.
int QLM_GetPhoneSyncPath(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"sync", L"PhoneSyncPath"}, out); });
}

int QLM_SetPhoneSyncPath(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"sync", L"PhoneSyncPath"}, value); });
}

int QLM_GetPimContactsPath(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"sync", L"PimContactsPath"}, buffer, size);
    });
}

int QLM_SetPimContactsPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"sync", L"PimContactsPath"}, value); });
}

int QLM_GetPimCalendarPath(wchar_t* buffer, int size) {
    return Guarded([&] {
        return GetText(Settings(), {L"sync", L"PimCalendarPath"}, buffer, size);
    });
}

int QLM_SetPimCalendarPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"sync", L"PimCalendarPath"}, value); });
}

int QLM_GetTransAlertSize(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"modem", L"TransAlert"}, out); });
}

int QLM_SetTransAlertSize(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"modem", L"TransAlert"}, value); });
}

int QLM_GetTransReset(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"modem", L"TransReset"}, out); });
}

int QLM_SetTransReset(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"modem", L"TransReset"}, value); });
}

// Uses the Windows SYSTEMTIME structure and the date kind, while the backup and check times use
// SettingTime and the time kind. The two are stored by different helpers, so a key should not be
// moved from one kind to the other without dealing with the values already in files.
int QLM_GetTransRecentDay(SYSTEMTIME* day) {
    return Guarded([&] { return GetDate(Settings(), {L"modem", L"TransRecentDay"}, day); });
}

int QLM_SetTransRecentDay(const SYSTEMTIME* day) {
    return Guarded([&] { return SetDate(Settings(), {L"modem", L"TransRecentDay"}, day); });
}

// The sent and received totals are separate keys held as int, so on Windows the largest value that
// fits is 2147483647. Nothing here adds to a total: a caller that read 100 and sent 20 more passes
// 120 to the setter. Clearing is likewise a matter of passing 0.
int QLM_GetTransSentSize(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"modem", L"TransSent"}, out); });
}

int QLM_SetTransSentSize(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"modem", L"TransSent"}, value); });
}

int QLM_GetTransRecvSize(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"modem", L"TransRecv"}, out); });
}

int QLM_SetTransRecvSize(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"modem", L"TransRecv"}, value); });
}

int QLM_GetMPLDefault(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"MPL", L"default"}, buffer, size); });
}

// Here the key is not fixed: the caller's model goes to LookupModel together with the section
// name. It is the same section that holds the default entry read just above, so entries for models
// share it with the key named default. The QPL and APL pairs follow the same pattern.
int QLM_GetMPLByModel(const wchar_t* model, wchar_t* out, int size) {
    return Guarded([&] { return LookupModel(Settings(), L"MPL", model, out, size); });
}

int QLM_GetQPLDefault(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"QPL", L"default"}, buffer, size); });
}

int QLM_GetQPLByModel(const wchar_t* model, wchar_t* out, int size) {
    return Guarded([&] { return LookupModel(Settings(), L"QPL", model, out, size); });
}

int QLM_GetAPLDefault(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"APL", L"default"}, buffer, size); });
}

int QLM_GetAPLByModel(const wchar_t* model, wchar_t* out, int size) {
    return Guarded([&] { return LookupModel(Settings(), L"APL", model, out, size); });
}

// The link between these three exports and the numbered keys exists only here: Mtk reads
// Platform0, Qtl reads Platform1 and Ard reads Platform2. Renumbering the keys or swapping two of
// them would give callers a valid-looking value for the wrong platform.
int QLM_GetMtkVSM(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"VSM", L"Platform0"}, buffer, size); });
}

int QLM_GetQtlVSM(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"VSM", L"Platform1"}, buffer, size); });
}

int QLM_GetArdVSM(wchar_t* buffer, int size) {
    return Guarded([&] { return GetText(Settings(), {L"VSM", L"Platform2"}, buffer, size); });
}

// The settings travel as one structure instead of one export per key. The section and key names
// are left to the proxy helpers, so a new field is added there and in the structure, and this
// function stays as it is.
int QLM_GetInternetSettings(InternetSettings* settings) {
    return Guarded([&] { return ReadInternetSettings(Settings(), settings); });
}

int QLM_SetInternetSettings(const InternetSettings* settings) {
    return Guarded([&] { return WriteInternetSettings(Settings(), settings); });
}

int QLM_IsNotifyCallIn(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"notify", L"call"}, out); });
}

int QLM_SetNotifyCallIn(int value) {
    return Guarded([&] { return SetFlag(Settings(), {L"notify", L"call"}, value); });
}

int QLM_IsNotifyMessageIn(int* out) {
    return Guarded([&] { return GetFlag(Settings(), {L"notify", L"message"}, out); });
}

int QLM_SetNotifyMessageIn(int value) {
    return Guarded([&] { return SetFlag(Settings(), {L"notify", L"message"}, value); });
}

int QLM_IsAutoStartDownloadWhenStartApp(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"app", L"AutoStartDownloadWhenStartApp"}, out);
    });
}

int QLM_SetAutoStartDownloadWhenStartApp(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"app", L"AutoStartDownloadWhenStartApp"}, value);
    });
}

int QLM_IsAutoStartInstallWhenConnectPhone(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"app", L"AutoStartInstallWhenConnectPhone"}, out);
    });
}

int QLM_SetAutoStartInstallWhenConnectPhone(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"app", L"AutoStartInstallWhenConnectPhone"}, value);
    });
}

// The result is written to the caller's std::wstring, so there is no size to pass and no buffer to
// outgrow. In return, caller and library must be built with compatible C++ runtimes, because the
// string's layout and its memory are shared across the library boundary even though the export has
// C linkage.
int QLM_GetDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"app", L"DownloadPath"}, out); });
}

// The folder is stored as text and read back through GetFolder, so any folder handling takes place
// on reading. Callers should take the path from the getter and not assume it equals the string
// they stored.
int QLM_SetDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"app", L"DownloadPath"}, value); });
}

// Stored as an integer and not as a flag, so it can tell apart more than two kinds of
// notification. Treating it as a flag would lose that.
int QLM_GetBackupNotification(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"backup", L"NotifyType"}, out); });
}

int QLM_SetBackupNotification(int value) {
    return Guarded([&] { return SetInteger(Settings(), {L"backup", L"NotifyType"}, value); });
}

int QLM_GetBackupPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"backup", L"BackupPath"}, out); });
}

int QLM_SetBackupPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"backup", L"BackupPath"}, value); });
}

int QLM_GetLastBackupTime(SettingTime* time) {
    return Guarded([&] { return GetTime(Settings(), {L"backup", L"LastTime"}, time); });
}

int QLM_SetLastBackupTime(const SettingTime* time) {
    return Guarded([&] { return SetTime(Settings(), {L"backup", L"LastTime"}, time); });
}

// Each kind of download has its own key in the download section, apart from the general
// DownloadPath in the app section. Nothing here falls back from one to another, and moving one
// folder leaves the rest where they are.
int QLM_GetAppDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"AppPath"}, out); });
}

int QLM_SetAppDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"AppPath"}, value); });
}

int QLM_GetThemeDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"ThemePath"}, out); });
}

int QLM_SetThemeDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"ThemePath"}, value); });
}

int QLM_GetWallpaperDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"WallpaperPath"}, out); });
}

int QLM_SetWallpaperDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"WallpaperPath"}, value); });
}

int QLM_GetEbookDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"EbookPath"}, out); });
}

int QLM_SetEbookDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"EbookPath"}, value); });
}

int QLM_GetMusicDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"MusicPath"}, out); });
}

int QLM_SetMusicDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"MusicPath"}, value); });
}

int QLM_GetVideoDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"VideoPath"}, out); });
}

int QLM_SetVideoDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"VideoPath"}, value); });
}

int QLM_GetFirmwareDownloadPath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"download", L"FirmwarePath"}, out); });
}

int QLM_SetFirmwareDownloadPath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"download", L"FirmwarePath"}, value); });
}

int QLM_GetCachePath(std::wstring& out) {
    return Guarded([&] { return GetFolder(Settings(), {L"cache", L"CachePath"}, out); });
}

int QLM_SetCachePath(const wchar_t* value) {
    return Guarded([&] { return SetText(Settings(), {L"cache", L"CachePath"}, value); });
}

// The software and mobile checks keep separate times, so recording one does not postpone the
// other. Reading the time does not update it: the caller stores a new time itself once a check has
// been made.
int QLM_GetLastSoftCheckTime(SettingTime* time) {
    return Guarded([&] { return GetTime(Settings(), {L"cache", L"LastSoftCheckTime"}, time); });
}

int QLM_SetLastSoftCheckTime(const SettingTime* time) {
    return Guarded([&] { return SetTime(Settings(), {L"cache", L"LastSoftCheckTime"}, time); });
}

int QLM_GetLastMobileCheckTime(SettingTime* time) {
    return Guarded([&] { return GetTime(Settings(), {L"cache", L"LastMobileCheckTime"}, time); });
}

int QLM_SetLastMobileCheckTime(const SettingTime* time) {
    return Guarded([&] { return SetTime(Settings(), {L"cache", L"LastMobileCheckTime"}, time); });
}

// The three services flags are independent keys. This one does not act as a master switch for the
// mobile and software checks below, so a caller has to read the flag for each check it is about to
// make.
int QLM_IsCheckStartupWhenConnectPhone(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"services", L"CheckStartupWhenConnectPhone"}, out);
    });
}

int QLM_SetCheckStartupWhenConnectPhone(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"services", L"CheckStartupWhenConnectPhone"}, value);
    });
}

int QLM_IsCheckMobileWhenConnectPhone(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"services", L"CheckMobileWhenConnectPhone"}, out);
    });
}

int QLM_SetCheckMobileWhenConnectPhone(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"services", L"CheckMobileWhenConnectPhone"}, value);
    });
}

int QLM_IsCheckSoftWhenConnectPhone(int* out) {
    return Guarded([&] {
        return GetFlag(Settings(), {L"services", L"CheckSoftWhenConnectPhone"}, out);
    });
}

int QLM_SetCheckSoftWhenConnectPhone(int value) {
    return Guarded([&] {
        return SetFlag(Settings(), {L"services", L"CheckSoftWhenConnectPhone"}, value);
    });
}

// Only the key is given, without a section: GetStorePageAddress settles where to look and how the
// address is formed. The store exports that follow differ only in the key, so a change in that
// helper reaches all of them.
int QLM_GetTivolaUrlOfGuessYouLikePage(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"GuessYouLikePage", out); });
}

// The spelling of the key is part of the file format. Correcting it here alone would make the
// lookup miss the entry in files that already exist.
int QLM_GetTivolaUrlOfRecommandAppPage(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"AppRecommandPage", out); });
}

int QLM_GetTivolaUrlOfHomePage(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"HomePage", out); });
}

int QLM_GetTivolaUrlOfAppPage(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"AppPage", out); });
}

int QLM_GetTivolaUrlOfGamePage(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"GamePage", out); });
}

int QLM_GetTivolaStoreServerUrl(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"StoreServer", out); });
}

// The pass phrase is fetched through the page address helper too, so any change to how that helper
// forms its result also alters this value.
int QLM_GetTivolaPassPhrase(std::wstring& out) {
    return Guarded([&] { return GetStorePageAddress(Settings(), L"FileUrlPassPhrase", out); });
}

// This one names its section openly and uses the plain integer kind, since it is a number and not
// an address. It has no setter here, and its unit is left to the caller.
int QLM_GetTivolaRequestTimeLimit(int* out) {
    return Guarded([&] { return GetInteger(Settings(), {L"tivola", L"RequestTimeLimit"}, out); });
}

}  // extern "C"
