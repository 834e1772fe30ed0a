/*
 * Small helpers for contact transfers: they reach the session and its contacts through the bridge,
 * take a path's extension, and format and show results.
 */
#include "app/contacts/transfer/contact_transfer_common.h"

#include <cwchar>

#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "common/korlib.h"
#include "common/session.h"
#include "platform/ui/window_messages.h"

namespace contact_transfer {

vexa::TSession* ConnectedSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session && session->IsConnected() ? session : nullptr;
}

// Unlike ConnectedSession, this does not ask whether the session is still connected.
vexa::TContactSystem* CurrentContactSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetContactSystem() : nullptr;
}

// The extension without its dot, in the case it was written: "a.tar.gz" gives "gz". A dot before
// the last slash belongs to a folder, so "v1.2/list" gives nothing.
std::wstring ExtensionOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"/\\");
    const std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return {};
    }
    return path.substr(dot + 1);
}

// The resource text is the format and may take one int; the result has room for 255 characters.
std::wstring FormatCount(UINT id, int count) {
    wchar_t text[256] = {};
    std::swprintf(text, 256, LoadResString(id).c_str(), count);
    return text;
}

void ShowResult(const std::wstring& text) {
    ShowMessageBox(nullptr, text.c_str(), MB_OK, nullptr, -1);
}

}  // namespace contact_transfer
