// The tree-view control: a child window of nodes with a text and an image each, nested under
// one another, with a selected node, a drop-highlighted node and in-place label editing.
// Nodes are painted by the view; none is a window of its own.
#pragma once

#include <QIcon>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

struct TreeNodeTag;
using HTREEITEM = TreeNodeTag*;
inline const HTREEITEM TVI_ROOT = nullptr;

class CTreeCtrl : public CWnd {
  public:
    CTreeCtrl();
    ~CTreeCtrl() override;

    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    // The pictures that node images index.
    void SetImageList(const std::vector<QIcon>& images);
    // A node at the end of parent's nodes (TVI_ROOT: the top level); null without a window
    // or for a parent that is no node.
    HTREEITEM InsertItem(const std::wstring& text, int image, int selectedImage,
                         HTREEITEM parent = TVI_ROOT);
    // Removes the node and its subtree; OnDeleteItem hears of every node that goes first.
    BOOL DeleteItem(HTREEITEM item);
    BOOL SetItemText(HTREEITEM item, const std::wstring& text);
    std::wstring GetItemText(HTREEITEM item) const;
    int GetItemImage(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;  // TVI_ROOT: the first top node
    int GetCount() const;
    void Expand(HTREEITEM item);

    BOOL SelectItem(HTREEITEM item);
    HTREEITEM GetSelectedItem() const;
    BOOL SelectDropTarget(HTREEITEM item);
    HTREEITEM GetDropHilightItem() const { return dropHighlight_; }
    // The node on whose row the client point lies; null elsewhere.
    HTREEITEM HitTest(POINT point) const;

    // In-place editing of a node's text; the typed text is kept when it ends.
    void EditLabel(HTREEITEM item);
    bool IsEditingLabel() const;

  protected:
    virtual void OnDeleteItem(HTREEITEM item) { (void)item; }
    // The current node changed, by the user or by SelectItem.
    virtual void OnSelChanged(HTREEITEM item) { (void)item; }
    // A right click of the user at a point of the control's client area.
    virtual void OnRightClick(POINT client) { (void)client; }
    // Whether the user may edit this node's label (asked before the editor opens).
    virtual bool OnBeginLabelEdit(HTREEITEM item) {
        (void)item;
        return true;
    }
    // An in-place edit ended with the text; true keeps it as the label, false the old one.
    virtual bool OnEndLabelEdit(HTREEITEM item, const std::wstring& text) {
        (void)item;
        (void)text;
        return true;
    }
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;

  private:
    struct View;
    void NotifyDeleted(HTREEITEM item);
    std::unique_ptr<View> view_;
    HTREEITEM dropHighlight_ = nullptr;
    bool settingText_ = false;  // the control itself changes a label
};
