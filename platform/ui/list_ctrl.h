// The list-view control: a child window of rows with a text per column, an image and a
// number for the owner, shown as icons or as a report with a header. Rows are painted by
// one view over a table of plain records, so a list of many thousands of rows costs no
// widget per row. Header clicks, the start of a row drag and in-place label editing reach
// the derived class; drops from other programs reach a registered COleDropTarget.
#pragma once

#include <QIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;

class CListCtrl : public CWnd {
  public:
    // The comparer of SortItems: the item data of two rows and the caller's value; below 0
    // puts the first before the second.
    using CompareFunc = int (*)(LPARAM first, LPARAM second, LPARAM sortData);

    CListCtrl();
    ~CListCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The pictures that row images index (one list serves the icon and the report view).
    void SetImageSource(std::function<QIcon(int)> imageOf);
    int InsertColumn(int column, const std::wstring& heading, int format, int width);
    // A row before index (at the end for an index past it); its index, or -1.
    int InsertItem(int index, const std::wstring& text, int image);
    BOOL SetItemText(int row, int column, const std::wstring& text);
    std::wstring GetItemText(int row, int column) const;
    BOOL SetItemImage(int row, int image);
    int GetItemImage(int row) const;
    BOOL SetItemData(int row, DWORD_PTR data);
    DWORD_PTR GetItemData(int row) const;
    // The first row whose item data is data; -1 when none is.
    int FindItemData(DWORD_PTR data) const;
    BOOL DeleteItem(int row);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    BOOL SortItems(CompareFunc compare, LPARAM sortData);

    // LVS_ICON or LVS_REPORT.
    void SetView(DWORD view);
    DWORD GetView() const;
    // The row on whose icon or label the client point lies; -1 elsewhere.
    int HitTest(POINT point) const;
    std::vector<int> GetSelectedRows() const;
    void SetItemSelected(int row, bool selected);

    void EditLabel(int row);
    bool IsEditingLabel() const;
    // The widget that paints the rows (drops from other programs arrive there).
    QWidget* ViewWidget() const;

  protected:
    virtual void OnHeaderClick(int column) { (void)column; }
    // A click, a double click or a right click of the user on the rows (row -1: none there),
    // at a point of the control's client area.
    virtual void OnRowClick(int row, POINT client) {
        (void)row;
        (void)client;
    }
    virtual void OnRowDoubleClick(int row) { (void)row; }
    virtual void OnRowRightClick(int row, POINT client) {
        (void)row;
        (void)client;
    }
    // An in-place edit of a row's label ended with the text; true keeps the text as the
    // label, false keeps the old one.
    virtual bool OnEndLabelEdit(int row, const std::wstring& text) {
        (void)row;
        (void)text;
        return true;
    }
    // The user starts dragging rows (the rows are selected). True runs the drag: the list
    // captures the mouse and reports its moves and the button's release in screen
    // coordinates until then.
    virtual bool OnBeginDrag(int row) {
        (void)row;
        return false;
    }
    virtual void OnDragMove(POINT screen) { (void)screen; }
    virtual void OnDragEnd(POINT screen) { (void)screen; }
    // The cursor of a running drag: the arrow where a drop is allowed, "no" elsewhere.
    void SetDragCursor(bool allowed);
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    struct View;
    std::unique_ptr<View> view_;
};
