// Changes that a worker asks its dialog to make to a skin element: the worker posts an
// element update record with kElementUpdateMessage (wParam: the record) and the dialog
// applies it on its own thread, which alone may touch its elements.
//
//     PostMessageWithData(dialog, kElementUpdateMessage,
//                         CCommonUtil::MakeElementUpdate(node, kSetElementText, 0, text));
//
// The window layer frees the record once the message was handled or dropped.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"

class IPlugin;

namespace vexa::app {

inline constexpr UINT kElementUpdateMessage = 1029;

// The operation codes of a record.
inline constexpr int kSetElementText = 0;
inline constexpr int kEnableElement = 1;  // sets the disabled state to the flag, always 0
inline constexpr int kSetElementVisible = 2;

struct ElementUpdate {
    IPlugin* element = nullptr;
    int operation = 0;
    int flag = 0;
    std::int32_t argument = 0;
    std::wstring text;
};

// Applies the record on the dialog's thread: text, enabled state or visibility (the
// argument) of the element, which is then redrawn; after a change of visibility the root is
// redrawn as well. Other operations and records without an element change nothing.
void ApplyElementUpdate(const ElementUpdate& update, IPlugin* root);

}  // namespace vexa::app
