// qorvel, the skin engine: loads the skin description, builds named layouts of nodes over
// windows, paints them and reports node events to the window as WM_PLUGIN_EVENT.
//
// Every call runs on the user-interface thread; a call from another thread is refused (it
// does nothing and returns 0 or null) and logged. Texts are wide, as everywhere in the
// suite. Nodes belong to the engine and live as long as the layout of their window (or
// until Plugin_Delete); callers keep plain pointers and never free them.
#pragma once

#include "platform/ui/window_types.h"

#define QORVEL_API __attribute__((visibility("default")))

// The message by which the engine reports a node event to the window the node is bound
// to, synchronously: wParam is the node (IPlugin*), lParam a PluginEventArgs*.
inline constexpr UINT WM_PLUGIN_EVENT = 0x588;

struct PluginEventArgs {
    std::int32_t code;
    std::int32_t value1;
    std::int32_t value2;
};

// Event codes.
enum : std::int32_t {
    PLUGIN_EVENT_MOUSE_ENTER = 0,
    PLUGIN_EVENT_MOUSE_LEAVE = 4,
    PLUGIN_EVENT_RCLICK = 8,
    PLUGIN_EVENT_HOVER = 9,
    PLUGIN_EVENT_CLICK = 13,
    PLUGIN_EVENT_DBLCLICK = 14,
    PLUGIN_EVENT_CHECK = 15,
    PLUGIN_EVENT_COMBO_SELCHANGE = 16,
    PLUGIN_EVENT_LISTCTRL_SELECT = 18,
    PLUGIN_EVENT_ITEM_CLICK = 22,
    PLUGIN_EVENT_ITEM_HOVER = 24,
    PLUGIN_EVENT_ROW_CLICK = 25,
    PLUGIN_EVENT_RADIO = 27,
    PLUGIN_EVENT_SCROLL = 28,
    PLUGIN_EVENT_TAB_SELECT = 30,
};

// Resource kinds of IResourceManager::GetResource.
enum : int {
    QORVEL_RESOURCE_FONT = 2,
};

class IPlugin;
class IResourceManager;

// A resource of the skin.
class IResource {
  public:
    // The font object of a font resource (null for other kinds); it lives as long as the
    // skin.
    virtual HFONT GetFontHandle() = 0;

  protected:
    ~IResource() = default;
};

class IResourceManager {
  public:
    // The named resource of the kind, or null.
    virtual IResource* GetResource(const wchar_t* name, int kind) = 0;

  protected:
    ~IResourceManager() = default;
};

// A loaded skin.
class IStyle {
  public:
    // As WindowManager_Attach with this style.
    virtual int AttachLayout(HWND window, const wchar_t* layout) = 0;
    // The folder of the skin description, without a trailing separator.
    virtual const wchar_t* GetSkinFolder() = 0;
    virtual IResourceManager* GetResourceManager() = 0;
    // Ends the style object at exit; layouts already bound keep what they use.
    virtual void Release() = 0;

  protected:
    ~IStyle() = default;
};

// A node of a layout. Positions are in pixels; Left, Top, Width and Height are relative to
// the parent node (a negative left or top, set or described, counts from the parent's right
// or bottom edge), GetRect is in the client coordinates of the window, with right and
// bottom one pixel past the node. The root of a layout starts at the size the layout gives
// it and then follows its window's size. Setters that a node kind does not have do nothing and
// getters that it does not have return 0 or null.
class IPlugin {
  public:
    virtual const wchar_t* GetName() = 0;
    virtual const wchar_t* GetStyle() = 0;
    virtual BOOL GetRect(RECT* rect) = 0;
    virtual int GetLeft() = 0;
    virtual int GetTop() = 0;
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual IPlugin* GetFirstChild() = 0;
    virtual IPlugin* GetLastChild() = 0;
    virtual IPlugin* GetPrevSibling() = 0;
    virtual IPlugin* GetNextSibling() = 0;
    virtual IPlugin* GetParent() = 0;
    virtual void SetStyle(const wchar_t* style) = 0;
    virtual void SetText(const wchar_t* text) = 0;
    virtual const wchar_t* GetText() = 0;
    virtual void SetDisabled(int disabled) = 0;
    virtual int IsDisabled() = 0;
    virtual void SetTop(int top) = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // Places the node at left/top with the size; a right or bottom above 0 anchors the node
    // that far from its parent's right or bottom edge instead, a centreX or centreY other
    // than 0 centres it in its parent.
    virtual void SetPlacement(int left, int top, int right, int bottom, int centreX, int centreY,
                              int width, int height) = 0;
    // Lays the node's children out again.
    virtual void UpdateLayout(int flags) = 0;
    // The first descendant of that name, or null.
    virtual IPlugin* FindChild(const wchar_t* name) = 0;

    // Window hosts: places a native child window in the node (FALSE when the window is gone).
    virtual BOOL AttachWindow(HWND window) = 0;
    // Check boxes, radio buttons and tabs.
    virtual int GetCheck() = 0;
    virtual void SetCheck(int check) = 0;
    // Progress bars: 0 to 100. Scroll bars: their target's scroll position in pixels (set
    // without an event).
    virtual void SetPos(int percent) = 0;
    virtual int GetPos() = 0;

    // List controls (painted rows): inserts a row before `index` (at the end for an index
    // out of range) and returns its index.
    virtual int InsertItem(int index, const wchar_t* text, int data) = 0;
    virtual int GetItemCount() = 0;
    virtual const wchar_t* GetItemText(int index) = 0;
    virtual int GetItemData(int index) = 0;
    virtual void DeleteAllItems() = 0;
    // The selected row, or -1.
    virtual int GetSelectedItem() = 0;
    virtual void SetSelectedItem(int index) = 0;
    // The node whose rectangle is the list's area.
    virtual IPlugin* GetListArea() = 0;

    // Item lists (cloned items): the item of the last item event, or null.
    virtual IPlugin* GetCurrentItem() = 0;
    // Stacks the visible items again after items were added, shown or hidden.
    virtual void RelayoutItems() = 0;

    // Gives the node the text and makes its width and height follow it.
    virtual void SetMeasureText(const wchar_t* text) = 0;

    // Any node: a value of the caller's kept with the node (null at first, and on a clone).
    virtual void SetUserData(void* data) = 0;
    virtual void* GetUserData() = 0;
    // Item lists: the item holder (the node described with holder="1") of the list's item at
    // `position`, counting the cloned items in order; the sub-items of that item are cloned
    // into it. On any other node: its own first item holder (`position` is not used). Null
    // when there is none.
    virtual IPlugin* GetItemHolder(int position) = 0;
    // Item lists: makes the item (an item of this list, or null for none) the current one
    // and draws it in its checked look; an item of another list is refused.
    virtual void SetCurrentItem(IPlugin* item) = 0;
    // Item lists: the item under the pointer, or null.
    virtual IPlugin* GetHotItem() = 0;
    // Item lists: forgets the current, the hot and the pressed item.
    virtual void ResetItemRefs() = 0;
    // Item lists: lays every item out again and repaints them.
    virtual void RefreshItems() = 0;
    // Item lists, list controls and scroll bars (for their target): how far the content is
    // scrolled, in pixels; setting a position or moving by an offset keeps within the range.
    virtual int GetScrollPos() = 0;
    virtual void SetScrollPos(int position) = 0;
    virtual void SetScrollOffset(int offset) = 0;

  protected:
    ~IPlugin() = default;
};

extern "C" {

// Loads a skin description; null when it cannot be read or is malformed.
QORVEL_API IStyle* LoadStyleW(const wchar_t* path);
// Builds the named layout over the window; nonzero once it is built. The window is then
// painted by its nodes and gets WM_PLUGIN_EVENT. A window bound again loses its old layout.
QORVEL_API int WindowManager_Attach(IStyle* style, HWND window, const wchar_t* layout);
QORVEL_API IPlugin* GetPluginByName(HWND window, const wchar_t* name);
// The node last clicked in the window, or null.
QORVEL_API IPlugin* GetFocusPlugin(HWND window);
// Keys and the wheel go to the node.
QORVEL_API void SetFocusPlugin(HWND window, IPlugin* node);
// Copies the template with its current state into `parent` after `after` (at the end when
// `after` is no child of `parent`); every named node of the copy gets the index appended in
// decimal. The copy is hidden.
QORVEL_API IPlugin* Plugin_Clone(IPlugin* templateNode, IPlugin* parent, IPlugin* after, int index);
QORVEL_API void Plugin_SetClonedVisible(IPlugin* clone, int visible);
// Removes a clone and its subtree.
QORVEL_API void Plugin_Delete(IPlugin* clone);
// Shows or hides the node; a flow or list around it lays itself out again.
QORVEL_API void Plugin_SetVisible(IPlugin* node, int visible);
QORVEL_API int Plugin_IsVisible(IPlugin* node);
QORVEL_API void Plugin_Redraw(IPlugin* node, int now);
// A picture (PNG, JPEG, BMP ... bytes) drawn scaled into the node over its look, as an app's
// own icon; null bytes remove it. 0 for a node that is gone, or when the bytes are no picture
// (the node keeps what it showed).
QORVEL_API int Plugin_SetImage(IPlugin* node, const void* bytes, int size);
QORVEL_API int Plugin_HasImage(IPlugin* node);
// Painted row lists (node kind "rowlist"): rows made from the list's template, each keeping
// its own texts, visibility and ticks of the template's parts (named as in the template), of
// which only the rows in view are painted. A row is named by an id above 0 that the list never
// gives twice. Rows added or removed show after Plugin_Redraw or RelayoutItems.
QORVEL_API int RowList_AddRow(IPlugin* list);  // 0 when the list cannot make one
QORVEL_API void RowList_DeleteRow(IPlugin* list, int row);
QORVEL_API void RowList_DeleteAllRows(IPlugin* list);
QORVEL_API int RowList_GetRowCount(IPlugin* list);
// The id of the row at a display position (0 when none), and the position of a row (-1).
QORVEL_API int RowList_GetRowAt(IPlugin* list, int index);
QORVEL_API int RowList_GetRowIndex(IPlugin* list, int row);
// Part setters return 0 for an unknown row or part.
QORVEL_API int RowList_SetPartText(IPlugin* list, int row, const wchar_t* part,
                                   const wchar_t* text);
QORVEL_API const wchar_t* RowList_GetPartText(IPlugin* list, int row, const wchar_t* part);
QORVEL_API int RowList_SetPartVisible(IPlugin* list, int row, const wchar_t* part, int visible);
QORVEL_API int RowList_IsPartVisible(IPlugin* list, int row, const wchar_t* part);
QORVEL_API int RowList_SetPartCheck(IPlugin* list, int row, const wchar_t* part, int check);
QORVEL_API int RowList_GetPartCheck(IPlugin* list, int row, const wchar_t* part);
// A disabled part shows its disabled look; its clicks are still reported.
QORVEL_API int RowList_SetPartDisabled(IPlugin* list, int row, const wchar_t* part, int disabled);
QORVEL_API int RowList_IsPartDisabled(IPlugin* list, int row, const wchar_t* part);
// A picture (PNG, JPEG, BMP ... bytes) drawn scaled into the part over its look; null bytes
// remove it. 0 also when the bytes are no picture.
QORVEL_API int RowList_SetPartImage(IPlugin* list, int row, const wchar_t* part, const void* bytes,
                                    int size);
QORVEL_API int RowList_HasPartImage(IPlugin* list, int row, const wchar_t* part);
// Scrolls the least that brings the row into view; draws it in the focus look.
QORVEL_API void RowList_EnsureVisible(IPlugin* list, int row);
QORVEL_API void RowList_SetFocusRow(IPlugin* list, int row);
// The row and the part ("" for the row itself) of the last click or right click, and the row
// under the pointer (0 when none).
QORVEL_API int RowList_GetEventRow(IPlugin* list);
QORVEL_API const wchar_t* RowList_GetEventPart(IPlugin* list);
QORVEL_API int RowList_GetHotRow(IPlugin* list);
// The part under the pointer in the hot row ("" for the row itself or without a hot row).
QORVEL_API const wchar_t* RowList_GetHotPart(IPlugin* list);
// Where a row, or a part of it (null or "" for the whole row), lies now in the window's
// client coordinates; FALSE for an unknown row or part.
QORVEL_API BOOL RowList_GetRowRect(IPlugin* list, int row, const wchar_t* part, RECT* rect);
// Scroll bars without a target: the bar moves through steps 0 to maximum - 1 of which `page`
// are in view (positions 0 to maximum - page, read and set with GetPos and SetPos), shows
// itself exactly while maximum exceeds page, and reports PLUGIN_EVENT_SCROLL with the step.
// A bar with a target ignores it.
QORVEL_API void ScrollBar_SetRange(IPlugin* bar, int maximum, int page);
QORVEL_API void ScrollBar_GetRange(IPlugin* bar, int* maximum, int* page);
// Nonzero when the text matches the pattern: equal texts, or a pattern ending in "*" whose
// rest begins the text.
QORVEL_API int MatchString(const wchar_t* pattern, const wchar_t* text);
}
