#include "app/ui/dialog_templates.h"

#include <map>

namespace vexa::app {

namespace {

constexpr DWORD kCaptioned = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kUncaptioned = WS_POPUP | WS_SYSMENU;

const std::map<UINT, DialogTemplate>& Templates() {
    static const std::map<UINT, DialogTemplate> templates = {
        // The backup choice and progress dialogs.
        {107, {kUncaptioned, 186, 95, L""}},
        {109, {kCaptioned, 186, 95, L"对话框"}},
        // The account login and registration frames.
        {111, {kUncaptioned, 186, 95, L""}},
        {119, {kCaptioned, 186, 95, L"对话框"}},
        {121, {kCaptioned, 186, 95, L"对话框"}},
        {123, {kUncaptioned, 186, 95, L""}},
        {125, {kUncaptioned, 206, 132, L""}},
        // The contact editor's multi-field dialog; its height follows its rows.
        {126, {kUncaptioned, 232, 220, L""}},
        // The flying task icon: takes no place in the task bar and never the focus.
        {112, {WS_POPUP, 0, 0, L"", WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE}},
        {130, {WS_POPUP, 186, 90, L""}},
        {163, {kUncaptioned, 186, 90, L""}},
        {258, {kCaptioned, 186, 95, L"对话框"}},
        {259, {kCaptioned, 186, 95, L"对话框"}},
        {564, {kCaptioned, 186, 95, L"对话框"}},
        // The task centre, 760 x 480 pixels, with a task bar button of its own.
        {1105, {kUncaptioned, 507, 295, L""}},
        // The reply dialog of a pushed short message, 420 x 380 pixels.
        {1174, {kUncaptioned, 280, 234, L""}},
        // The MMS composer and the MMS preview.
        {117, {kUncaptioned, 400, 400, L""}},
        {440, {kUncaptioned, 307, 373, L""}},
        // The reminder toast, 270 x 165 pixels: a notice that takes no place in the task bar
        // and leaves the active window active.
        {1175, {kUncaptioned, 180, 102, L"", WS_EX_TOOLWINDOW}},
        // The drop shadow: an empty hidden popup without caption or border, translucent, and
        // letting the mouse through.
        {897,
         {WS_POPUP, 0, 0, L"",
          WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE}},
    };
    return templates;
}

}  // namespace

const DialogTemplate& BindingTemplate(UINT id) {
    static const DialogTemplate none{WS_POPUP, 0, 0, L""};
    const auto it = Templates().find(id);
    return it == Templates().end() ? none : it->second;
}

}  // namespace vexa::app
