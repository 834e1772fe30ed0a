// The link to one phone as callers see it: created and owned by the connection manager,
// handed out by IConnectionManager::GetSession. Callers never delete it.
//
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#include "common/korlib_callbacks.h"

namespace vexa {

class TContactSystem;
class TShortMsgSystem;
class TMediaMsgSystem;
class TCalendarSystem;
class TDeviceInfoSystem;
class TFileSystem;
class TAppakgSystem;
class TBookmarkSystem;
class TSettingSystem;
class TOtherSystem;
class TSummarySystem;
class TCaptureSystem;
class TCallRecordSystem;
class TRingSystem;
class TPhotoSystem;
class TClockSystem;
class TWallPaperSystem;
class TThemeSystem;

// Kinds of SetPushCallback.
inline constexpr int kPushCallEvents = 1;   // call-event callback: (1, null) or (2, null)
inline constexpr int kPushNewMessages = 2;  // new-message callback: (3, vexa::ShortMsg*)

class TSession {
  public:
    // Slot 0.
    virtual ~TSession() = default;
    // Slot 1: true for a session with a phone found on the local network.
    virtual bool IsWifi() const = 0;
    // Slot 2: the phone's serial number; empty for a Wi-Fi session.
    virtual const wchar_t* GetSerialNo() const = 0;
    // Slot 3: asks the phone to install the firmware package "update.zip" on its SD card
    // (externalSd: on the external one); true when the phone agreed.
    virtual bool UpdateFirmware(bool externalSd) = 0;

    // Slots 4 to 25: the session's data systems, each made on its first call and kept until
    // the session ends; callers never free them. Null when the system cannot be made.
    virtual TContactSystem* GetContactSystem() = 0;
    virtual TShortMsgSystem* GetShortMsgSystem() = 0;
    virtual TMediaMsgSystem* GetMediaMsgSystem() = 0;
    virtual TCalendarSystem* GetCalendarSystem() = 0;
    virtual TDeviceInfoSystem* GetDeviceInfoSystem() = 0;
    virtual TFileSystem* GetFileSystem() = 0;
    virtual TAppakgSystem* GetAppakgSystem() = 0;
    virtual void* Reserved11() = 0;  // null
    virtual TBookmarkSystem* GetBookmarkSystem() = 0;
    virtual TSettingSystem* GetSettingSystem() = 0;
    virtual TOtherSystem* GetOtherSystem() = 0;
    virtual TSummarySystem* GetSummarySystem() = 0;
    virtual TCaptureSystem* GetCaptureSystem() = 0;
    virtual TCallRecordSystem* GetCallRecordSystem() = 0;
    virtual TRingSystem* GetRingSystem() = 0;
    virtual TPhotoSystem* GetPhotoSystem() = 0;
    virtual TClockSystem* GetClockSystem() = 0;
    virtual TWallPaperSystem* GetWallPaperSystem() = 0;
    virtual void* Reserved22() = 0;  // null
    virtual void* Reserved23() = 0;  // null
    virtual void* Reserved24() = 0;  // null
    virtual TThemeSystem* GetThemeSystem() = 0;

    // Slot 26: kPushCallEvents or kPushNewMessages; other kinds are ignored. The callbacks
    // run on the push connection's reader thread and must not close the session (they
    // post to the main program's windows instead).
    virtual void SetPushCallback(int type, PushCallback callback) = 0;
    // Slot 27: the callback for texts the phone pushes (event 4: the screen orientation),
    // called with user on the push connection's reader thread.
    virtual void SetTextPushCallback(TextPushCallback callback, void* user) = 0;
    // Slot 28: true while the push connection to the phone stands.
    virtual bool IsConnected() const = 0;
    // Slot 29: stops the companion's servers (USB), the push connection and the install
    // hand-off listener. The session stays current until the manager releases it.
    virtual void Close() = 0;
    // Slots 30 and 31: what the install hand-off listener does with a handed-over package
    // file; called on the listener's thread, which they must not close the session from.
    virtual void SetApkFileHandler(ApkFileHandler handler) = 0;
    virtual void SetPkgFileHandler(PkgFileHandler handler) = 0;
    // Slot 32: 0 for a phone whose hardware is "qcom" (or when the bridge cannot be
    // reached), 3 for any other.
    virtual int GetPlatformType() = 0;
    // Slot 33: removes a file on the phone of that serial; the outcome is not reported.
    virtual void RemoveDeviceFile(const wchar_t* serial, const wchar_t* path) = 0;
    // Slot 34: where the companion APK is put on the phone before it is installed.
    virtual const wchar_t* GetTempApkPath() const = 0;
};

}  // namespace vexa
