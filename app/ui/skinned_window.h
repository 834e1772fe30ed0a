// How every window of the main program is bound to its skin layout and gets its node events:
// a static event table per window class, dispatched from WM_PLUGIN_EVENT, the skin font for
// native children, and the bases CSkinDialog (dialogs, with their drop shadow) and CSkinWnd
// (plain windows).
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "outside/qorvel/qorvel.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"

class CShadowDialog;

// One row of a window class's event table: node-name pattern (a trailing "*" matches any
// rest), event code, and the member that handles it with (node, value 1, value 2).
template <class T>
struct PluginEventEntry {
    const wchar_t* pattern;
    int code;
    LRESULT (T::*handler)(IPlugin* node, int value1, int value2);
};

// Walks the table from its first row up to the end or to a row whose pattern is null; the
// first row whose pattern matches the node's name and whose code is the event's is the only
// one called, and its result is the message result. No such row: 0.
template <class T>
LRESULT DispatchPluginEvent(T& window, std::span<const PluginEventEntry<T>> table, IPlugin* node,
                            const PluginEventArgs& args) {
    const wchar_t* name = node ? node->GetName() : nullptr;
    for (const PluginEventEntry<T>& row : table) {
        if (!row.pattern) {
            break;
        }
        if (row.code == args.code && MatchString(row.pattern, name)) {
            return (window.*row.handler)(node, args.value1, args.value2);
        }
    }
    return 0;
}

// The skin's "font_default", or the stock default font when the skin has none.
HFONT SkinFont();
// Gives a native child window the skin font (WM_SETFONT, redraw on).
void ApplySkinFont(CWnd& window);

// The index that a cloned node's name carries after the template's name: -1 when the name
// does not start with the prefix, the rest is no decimal number, or the number is not below
// `count`.
int ItemIndexFromName(const wchar_t* name, std::wstring_view prefix, int count);

// The screen rectangle a window centres itself over: the window's, else the main window's,
// else the work area.
RECT ReferenceRect(const CWnd* window);

// A skinned dialog: binds its layout in OnInitDialog (or OnCreate), dispatches node events
// through OnPluginEvent, and carries a drop shadow that follows it and goes with it.
class CSkinDialog : public CDialog {
  public:
    CSkinDialog(UINT templateId, CWnd* parent);
    // A dialog of another program's template (kept by the caller for the dialog's life).
    CSkinDialog(const DialogTemplate& dialogTemplate, CWnd* parent);
    ~CSkinDialog() override;

    CShadowDialog* Shadow() const { return m_pShadow.get(); }

  protected:
    // Attaches the layout through the application's style and returns its root. When the
    // style, the layout or its root is missing it logs that, ends a modal run with IDCANCEL
    // (so that no empty dialog stays up) and returns null.
    IPlugin* BindLayout(const wchar_t* layout);
    // A node of the bound layout; logs when it is missing.
    IPlugin* FindNode(const wchar_t* name);
    // Attaches the drop shadow (none where the platform shows no translucency).
    void AttachShadow();
    void ReleaseShadow();
    // Sizes the dialog to the root and centres it over the rectangle.
    void PlaceOver(IPlugin* root, const RECT& area);

    // The node events of the dialog; dialogs answer with their event table.
    virtual LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args);

    // Handlers that many tables bind to their close, cancel and OK nodes; each returns 0.
    LRESULT CancelNode(IPlugin*, int, int);
    LRESULT OkNode(IPlugin*, int, int);
    LRESULT PostCancelNode(IPlugin*, int, int);
    LRESULT EndCancelNode(IPlugin*, int, int);

    const MessageMap* GetMessageMap() const override;
    void OnMove(int x, int y) override;
    void OnDestroy() override;

    std::unique_ptr<CShadowDialog> m_pShadow;

  private:
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
};

// A skinned plain window: binds its layout in OnCreate and dispatches node events through
// OnPluginEvent.
class CSkinWnd : public CWnd {
  protected:
    // Attaches the layout and returns its root; logs and returns null when it is missing
    // (OnCreate then returns -1).
    IPlugin* BindLayout(const wchar_t* layout);
    virtual LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args);
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnPluginEventMessage(WPARAM wParam, LPARAM lParam);
};
