// Callback types through which the device library reports to the main program. Each is
// called on the thread named where it is registered or passed.
#pragma once

#include <cstdint>

// Progress of a file transfer over the debug bridge, called on the transferring thread
// after every piece: total and done in bytes, user as given with the call. Returning false
// cancels the transfer.
using ProgressCallback = bool (*)(std::int64_t total, std::int64_t done, void* user);

// Something the phone pushed: event 1 (a call begins) or 2 (it ends) with null data, or
// event 3 with the new vexa::ShortMsg, which the session's short-message system keeps.
// The result is ignored.
using PushCallback = int (*)(int event, void* data);
// A text the phone pushed: event 4, whose text starts with the screen orientation ('0' to
// '3'). text is the callee's to change, with room for at least 256 characters; user is the
// value given at registration. The result is ignored.
using TextPushCallback = int (*)(int event, wchar_t* text, void* user);

// A package file handed over through the install hand-off: the full path of an existing
// ".apk" file; the result's first decimal digit goes back to the program that handed it
// over.
using ApkFileHandler = int (*)(const wchar_t* path);
// The same for a ".pkg" file; the result is ignored.
using PkgFileHandler = int (*)(const wchar_t* path);
