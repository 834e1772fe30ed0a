// Small pieces the contact export and import share: the current session, the file extension
// test, the result messages.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace vexa {
class TContactSystem;
class TSession;
}  // namespace vexa

namespace contact_transfer {

// The current session when it is connected; null otherwise.
vexa::TSession* ConnectedSession();
// The contact system of the current session, connected or not; null without a session.
vexa::TContactSystem* CurrentContactSystem();

// The extension of the path's file name without its dot; empty when there is none.
std::wstring ExtensionOf(const std::wstring& path);

// A string-table text with its "%d" filled in.
std::wstring FormatCount(UINT id, int count);

// The result message: no title, no parent, no line limit.
void ShowResult(const std::wstring& text);

}  // namespace contact_transfer
