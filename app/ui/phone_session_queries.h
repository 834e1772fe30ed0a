// Short questions to the current phone session of the device library: whether a phone is
// connected, its multimedia-message system and its service version. Each one registers with
// the device-operation guard while it touches the session, so that a disconnect cannot
// release the session under it, and answers false, 0 or null when the guard refuses (no main
// frame, or a disconnect under way), when there is no session, or when the data system it
// needs cannot be made. Any thread.
#pragma once

namespace vexa {
class TMediaMsgSystem;
}

// A session exists and its push connection to the phone stands.
bool IsDeviceConnected();
// The session's multimedia-message system. The session owns it: it lives as long as the
// session, so callers use it inside a guarded operation of their own.
vexa::TMediaMsgSystem* GetMmsSystem();
// 1 when the session and its device information exist; then, only while the session is
// connected, aboveOne tells whether the major number of the phone service's version is
// greater than 1 (left as it was otherwise). 0 without a session or device information.
int IsServiceMajorVersionAboveOne(bool& aboveOne);
