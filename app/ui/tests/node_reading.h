// Reading what the nodes of a skinned window show, for window tests.
#pragma once

#include <string>

#include "outside/qorvel/qorvel.h"
#include "platform/ui/wnd.h"

namespace vexa::app::test {

inline IPlugin* NodeOf(CWnd& window, const wchar_t* name) {
    return GetPluginByName(window.GetSafeHwnd(), name);
}

// A missing node and a null text both give an empty string, because a std::wstring must not be
// built from a null pointer.
inline std::wstring TextOf(CWnd& window, const wchar_t* name) {
    IPlugin* node = NodeOf(window, name);
    const wchar_t* text = node ? node->GetText() : nullptr;
    return text ? text : L"";
}

// A missing node counts as not shown, and likewise as not enabled in IsEnabled, so neither call
// needs a check first.
inline bool IsShown(CWnd& window, const wchar_t* name) {
    IPlugin* node = NodeOf(window, name);
    return node && Plugin_IsVisible(node) != 0;
}

inline bool IsEnabled(CWnd& window, const wchar_t* name) {
    IPlugin* node = NodeOf(window, name);
    return node && !node->IsDisabled();
}

}  // namespace vexa::app::test
