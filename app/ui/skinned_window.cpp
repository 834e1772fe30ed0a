/*
 * Binds windows to skin layouts and passes their node events on. AttachAndFindRoot does the
 * binding for both base classes; it needs a loaded skin and an existing window handle, so
 * BindLayout belongs in OnInitDialog or OnCreate. WM_PLUGIN_EVENT then reaches
 * OnPluginEventMessage through the message map, which unpacks it and calls the virtual
 * OnPluginEvent. CSkinDialog also owns the shadow, moves it from OnMove and drops it in OnDestroy.
 */
#include "app/ui/skinned_window.h"

#include <algorithm>
#include "platform/ui/geometry.h"

#include "app/ui/dialog_templates.h"
#include "app/ui/shadow_dialog.h"
#include "app/ui/skin_objects.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

IPlugin* AttachAndFindRoot(CWnd& window, const wchar_t* layout, const char* owner) {
    IStyle* style = vexa::app::AppStyle();
    // Only the log lines use this copy; it turns a null layout into an empty name.
    const std::string name = vexa::text::WideToUtf8(layout ? layout : L"");
    if (!style) {
        LOG_Error("[%s] no skin is loaded for the layout %s.%s:%d", owner, name.c_str(), __FILE__,
                  __LINE__);
        return nullptr;
    }
    if (!style->AttachLayout(window.GetSafeHwnd(), layout)) {
        LOG_Error("[%s] the layout %s cannot be bound.%s:%d", owner, name.c_str(), __FILE__,
                  __LINE__);
        return nullptr;
    }
    // The root is looked up by the layout's own name, so the skin must give both the same name.
    IPlugin* root = GetPluginByName(window.GetSafeHwnd(), layout);
    if (!root) {
        LOG_Error("[%s] the layout %s has no root.%s:%d", owner, name.c_str(), __FILE__, __LINE__);
    }
    return root;
}

}  // namespace

HFONT SkinFont() {
    if (IResourceManager* resources = vexa::app::AppResourceManager()) {
        if (IResource* font = resources->GetResource(L"font_default", QORVEL_RESOURCE_FONT)) {
            if (HFONT handle = font->GetFontHandle()) {
                return handle;
            }
        }
    }
    return GetStockObject(DEFAULT_GUI_FONT);
}

void ApplySkinFont(CWnd& window) {
    window.SetFont(SkinFont(), TRUE);
}

// With the prefix "item" and a count of 20, "item12" gives 12; with a count of 12 it gives -1. The
// bare template name "item" also gives -1, so the template itself is never taken for a row.
int ItemIndexFromName(const wchar_t* name, std::wstring_view prefix, int count) {
    if (!name) {
        return -1;
    }
    const std::wstring_view whole(name);
    if (whole.size() <= prefix.size() || whole.substr(0, prefix.size()) != prefix) {
        return -1;
    }
    const std::wstring_view digits = whole.substr(prefix.size());
    // Nine digits make at most 999999999, which fits an int, so the sum below cannot overflow.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(),
                                          [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
        return -1;
    }
    int index = 0;
    for (const wchar_t c : digits) {
        index = index * 10 + (c - L'0');
    }
    return index < count ? index : -1;
}

RECT ReferenceRect(const CWnd* window) {
    RECT rect{};
    if (window && window->GetSafeHwnd()) {
        window->GetWindowRect(&rect);
    } else if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        main->GetWindowRect(&rect);
    } else {
        rect = GetWorkArea();
    }
    return rect;
}

CSkinDialog::CSkinDialog(UINT templateId, CWnd* parent)
    : CDialog(vexa::app::BindingTemplate(templateId), parent) {}

CSkinDialog::CSkinDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : CDialog(dialogTemplate, parent) {}

// The window is destroyed here, while this class's OnDestroy can still be reached; in the base
// destructor virtual calls would no longer come to it.
CSkinDialog::~CSkinDialog() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
    m_pShadow.reset();
}

IPlugin* CSkinDialog::BindLayout(const wchar_t* layout) {
    IPlugin* root = AttachAndFindRoot(*this, layout, "CSkinDialog");
    // Outside a modal run nothing is closed, so the caller has to deal with the null itself.
    if (!root && IsRunningModal()) {
        EndDialog(IDCANCEL);
    }
    return root;
}

IPlugin* CSkinDialog::FindNode(const wchar_t* name) {
    IPlugin* node = GetPluginByName(GetSafeHwnd(), name);
    if (!node) {
        LOG_Error("[CSkinDialog] the node %s is missing.%s:%d",
                  vexa::text::WideToUtf8(name ? name : L"").c_str(), __FILE__, __LINE__);
    }
    return node;
}

void CSkinDialog::AttachShadow() {
    // The leading :: selects the free function; without it the name would mean this member, which
    // takes no argument.
    m_pShadow = ::AttachShadow(this);
}

void CSkinDialog::ReleaseShadow() {
    m_pShadow.reset();
}

// The root is used unchecked, so callers must have tested BindLayout's result.
void CSkinDialog::PlaceOver(IPlugin* root, const RECT& area) {
    MoveWindow(CenteredRect(area, root->GetWidth(), root->GetHeight()));
}

LRESULT CSkinDialog::OnPluginEvent(IPlugin*, const PluginEventArgs&) {
    return 0;
}

LRESULT CSkinDialog::CancelNode(IPlugin*, int, int) {
    OnCancel();
    return 0;
}

LRESULT CSkinDialog::OkNode(IPlugin*, int, int) {
    OnOK();
    return 0;
}

// Posting lets the node's event finish before the dialog handles the cancel, whereas CancelNode
// calls OnCancel inside the event.
LRESULT CSkinDialog::PostCancelNode(IPlugin*, int, int) {
    PostMessage(WM_COMMAND, IDCANCEL, 0);
    return 0;
}

// Ends the dialog directly, so an OnCancel override does not run.
LRESULT CSkinDialog::EndCancelNode(IPlugin*, int, int) {
    EndDialog(IDCANCEL);
    return 0;
}

// The map is built on the first call and linked to the base class's map. Derived dialogs need no
// entry for node events, because the handler calls the virtual OnPluginEvent.
const MessageMap* CSkinDialog::GetMessageMap() const {
    static const MessageMap map{CDialog::GetMessageMap(),
                                {OnMessage(WM_PLUGIN_EVENT, &CSkinDialog::OnPluginEventMessage)}};
    return &map;
}

LRESULT CSkinDialog::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? OnPluginEvent(reinterpret_cast<IPlugin*>(wParam), *args) : 0;
}

void CSkinDialog::OnMove(int x, int y) {
    CDialog::OnMove(x, y);
    if (m_pShadow) {
        m_pShadow->FollowOwner();
    }
}

void CSkinDialog::OnDestroy() {
    // The shadow keeps a plain pointer to this dialog, so it goes before the base class handles
    // the destruction.
    ReleaseShadow();
    CDialog::OnDestroy();
}

IPlugin* CSkinWnd::BindLayout(const wchar_t* layout) {
    return AttachAndFindRoot(*this, layout, "CSkinWnd");
}

LRESULT CSkinWnd::OnPluginEvent(IPlugin*, const PluginEventArgs&) {
    return 0;
}

const MessageMap* CSkinWnd::GetMessageMap() const {
    static const MessageMap map{CWnd::GetMessageMap(),
                                {OnMessage(WM_PLUGIN_EVENT, &CSkinWnd::OnPluginEventMessage)}};
    return &map;
}

LRESULT CSkinWnd::OnPluginEventMessage(WPARAM wParam, LPARAM lParam) {
    const auto* args = reinterpret_cast<const PluginEventArgs*>(lParam);
    return args ? OnPluginEvent(reinterpret_cast<IPlugin*>(wParam), *args) : 0;
}
