// Short questions to the current phone session of the device library: whether a phone is
// connected, its multimedia-message system and its service version. Each one registers with
// the device-operation guard while it touches the session, so that a disconnect cannot
// release the session under it, and answers false, 0 or null when the guard refuses (no main
// frame, or a disconnect under way), when there is no session, or when the data system it
// needs cannot be made. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {
class Appakg;
class TMediaMsgSystem;
}  // namespace vexa

// A session exists and its push connection to the phone stands.
bool IsDeviceConnected();
// The session's multimedia-message system. The session owns it: it lives as long as the
// session, so callers use it inside a guarded operation of their own.
vexa::TMediaMsgSystem* GetMmsSystem();
// 1 when the session and its device information exist; then, only while the session is
// connected, aboveOne tells whether the major number of the phone service's version is
// greater than 1 (left as it was otherwise). 0 without a session or device information.
int IsServiceMajorVersionAboveOne(bool& aboveOne);

// The mount state of the phone storage and the SD card as the session's file system last
// read it; 1, or 0 (both left as they were) without a session or file system.
int GetStorageMountState(bool& phoneStorageMounted, bool& sdCardMounted);
int IsSdCardMounted(bool& mounted);
// The roots of the two storages ("" for one that is not mounted); false without a session
// or file system.
bool GetStorageRoots(std::wstring& phoneStorageRoot, std::wstring& sdCardRoot);
// Free bytes, read afresh from the phone: the phone storage (only while connected), the SD
// card and the application-data partition; 0 when not mounted or the phone did not answer.
std::int64_t GetPhoneStorageFreeSpace();
std::int64_t GetSdCardFreeSpace();
std::int64_t GetPhoneDataFreeSpace();
// The first listed app with exactly this package name; null when none. The session owns it.
vexa::Appakg* FindInstalledApp(const std::wstring& package);
// The number of listed apps the user installed (type 2).
int CountUserApps();
