// A node of a bound layout: a Qt widget over the window's widget that paints its look,
// takes the mouse and reports events to the window. Kinds with behaviour of their own derive
// from it; the IPlugin operations that a kind lacks do nothing.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "outside/qorvel/qorvel.h"
#include "outside/qorvel/skin.h"

namespace qorvel {

class Binding;
class ItemListNode;
class Scrollable;

// Where a node sits in its parent, as the description or the setters give it.
struct Placement {
    std::optional<int> x;
    std::optional<int> y;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> right;
    std::optional<int> bottom;
    bool hcenter = false;
    bool vcenter = false;
    bool autoWidth = false;  // follows the text
    bool autoHeight = false;
    bool shareWidth = false;  // takes a share of what a flow leaves
    bool shareHeight = false;
    bool childrenHeight = false;  // follows the shown children
};

enum class Flow { None, Horizontal, Vertical };

class Node : public QWidget, public IPlugin {
  public:
    Node(Binding* binding, QWidget* parentWidget);
    ~Node() override;

    // Builds a node of the described kind with its subtree below `parent` (a widget for the
    // root). Null for an unknown kind.
    static Node* Build(const NodeSpec& description, Binding* binding, Node* parent,
                       QWidget* parentWidget);
    // A copy of this subtree with its current state, placed in `parent` after `after`; named
    // nodes get `suffix` appended.
    Node* CloneInto(Node* parent, Node* after, const std::wstring& suffix) const;

    const QString& Kind() const { return kind_; }
    const std::wstring& Name() const { return name_; }
    Node* ParentNode() const { return parent_; }
    const std::vector<Node*>& Children() const { return children_; }
    Node* FindDescendant(const std::wstring& name);
    Binding* GetBinding() const;
    bool IsClone() const { return clone_; }
    // Removed from its tree (Plugin_Delete); the object goes at the next turn of the loop.
    bool IsRemoved() const { return removed_; }
    void Remove();

    // Own visibility flag (not that of the ancestors).
    bool IsShown() const { return shown_; }
    void Show(bool shown);
    bool IsEffectivelyDisabled() const;
    NodeState State() const;
    Look CurrentLook() const;

    // Lays out the children in the node's current geometry.
    virtual void LayoutChildren();
    // Puts the node at `rect` (parent coordinates) and lays its children out.
    void Place(const QRect& rect);
    // The parent lays its children out again after this node's placement changed.
    void RelayoutParent();
    // The size the node's text takes; with height="children", the height of its shown
    // children (stacked in a vertical flow, else down to the lowest one).
    QSize NaturalSize() const;

    // Whether the wheel scrolls this node when it is the focus node.
    virtual bool TakesWheel() const { return false; }

    // Reports an event to the window; the window's result.
    LRESULT Raise(int code, int value1 = 0, int value2 = 0);
    // The item list around this node and the item of that list that holds it, if any.
    ItemListNode* EnclosingItemList(Node** item);

    // IPlugin.
    const wchar_t* GetName() final;
    const wchar_t* GetStyle() final;
    BOOL GetRect(RECT* rect) final;
    int GetLeft() final;
    int GetTop() final;
    int GetWidth() final;
    int GetHeight() final;
    IPlugin* GetFirstChild() final;
    IPlugin* GetLastChild() final;
    IPlugin* GetPrevSibling() final;
    IPlugin* GetNextSibling() final;
    IPlugin* GetParent() final;
    void SetStyle(const wchar_t* style) final;
    void SetText(const wchar_t* text) final;
    const wchar_t* GetText() final;
    void SetDisabled(int disabled) final;
    int IsDisabled() final;
    void SetTop(int top) final;
    void SetLeft(int left) final;
    void SetWidth(int width) final;
    void SetHeight(int height) final;
    void SetPlacement(int left, int top, int right, int bottom, int centreX, int centreY, int width,
                      int height) final;
    void UpdateLayout(int flags) final;
    IPlugin* FindChild(const wchar_t* name) final;
    BOOL AttachWindow(HWND window) final;
    int GetCheck() final;
    void SetCheck(int check) final;
    void SetPos(int percent) final;
    int GetPos() final;
    int InsertItem(int index, const wchar_t* text, int data) final;
    int GetItemCount() final;
    const wchar_t* GetItemText(int index) final;
    int GetItemData(int index) final;
    void DeleteAllItems() final;
    int GetSelectedItem() final;
    void SetSelectedItem(int index) final;
    IPlugin* GetListArea() final;
    IPlugin* GetCurrentItem() final;
    void RelayoutItems() final;
    void SetMeasureText(const wchar_t* text) final;
    void SetUserData(void* data) final;
    void* GetUserData() final;
    IPlugin* GetItemHolder(int position) final;
    void SetCurrentItem(IPlugin* item) final;
    IPlugin* GetHotItem() final;
    void ResetItemRefs() final;
    void RefreshItems() final;
    int GetScrollPos() final;
    void SetScrollPos(int position) final;
    void SetScrollOffset(int offset) final;

    // Whether the node holds the sub-items of an item (holder="1").
    bool IsItemHolder() const { return holder_; }
    // The first item holder below the node, or null.
    Node* FindItemHolder();
    // Drawn in the checked look as the current item of its list.
    void SetSelected(bool selected);
    // A picture drawn scaled over the node's look (a null image removes it).
    void SetPicture(QImage picture);
    bool HasPicture() const { return !picture_.isNull(); }

  protected:
    // Reads the description's attributes; kinds read theirs after the common ones.
    virtual void Configure(const NodeSpec& description);
    // A new empty node of the same kind, for cloning.
    virtual Node* NewSameKind(Binding* binding, QWidget* parentWidget) const = 0;
    // Copies what the kind adds to the common state.
    virtual void CopyKindState(Node& clone) const { (void)clone; }
    // The area the children are laid out in, in own coordinates.
    virtual QRect ChildArea() const;
    virtual Qt::Alignment DefaultTextAlign() const { return Qt::AlignLeft | Qt::AlignVCenter; }
    // A completed left click on the node (after the enclosing item list was told).
    virtual void OnClick() { Raise(PLUGIN_EVENT_CLICK); }
    virtual void PaintNode(QPainter& painter);
    // Kind operations (IPlugin slots that only some kinds have).
    virtual BOOL DoAttachWindow(HWND) { return FALSE; }
    virtual int DoGetCheck() const { return checked_ ? 1 : 0; }
    virtual void DoSetCheck(bool check);
    virtual void DoSetPos(int) {}
    virtual int DoGetPos() const { return 0; }
    virtual int DoInsertItem(int, const QString&, int) { return -1; }
    virtual int DoGetItemCount() const { return 0; }
    virtual const wchar_t* DoGetItemText(int) { return nullptr; }
    virtual int DoGetItemData(int) const { return 0; }
    virtual void DoDeleteAllItems() {}
    virtual int DoGetSelectedItem() const { return -1; }
    virtual void DoSetSelectedItem(int) {}
    virtual IPlugin* DoGetListArea() { return nullptr; }
    virtual IPlugin* DoGetCurrentItem() { return nullptr; }
    virtual void DoRelayoutItems() {}
    virtual IPlugin* DoGetItemHolder(int) { return FindItemHolder(); }
    virtual void DoSetCurrentItem(IPlugin*) {}
    virtual IPlugin* DoGetHotItem() { return nullptr; }
    virtual void DoResetItemRefs() {}
    // What the scroll operations move: null for nodes that scroll nothing.
    virtual Scrollable* ScrollTarget() { return nullptr; }

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

    // Lays the children of a flow container out along its axis.
    void LayoutFlow(const QRect& area);
    QRect PlaceInArea(const Node& child, const QRect& area) const;
    void InsertChild(Node* child, Node* after);
    bool SizeFollowsText() const;
    void SetChecked(bool checked);

    QString kind_;
    std::wstring name_;
    std::wstring styleName_;
    std::wstring text_;
    Placement placement_;
    Flow flow_ = Flow::None;
    int spacing_ = 0;
    QMargins padding_;
    QString flowAlign_;
    bool shown_ = true;
    bool disabled_ = false;
    bool checked_ = false;
    bool hover_ = false;
    bool pressed_ = false;
    bool wrap_ = false;
    bool clone_ = false;
    bool removed_ = false;
    bool holder_ = false;
    bool selected_ = false;
    void* userData_ = nullptr;
    QImage picture_;
    QPointer<Binding> binding_;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;

  private:
    friend class ItemListNode;
    friend class RowListNode;
    void CopyCommonState(Node& clone) const;
};

// Whether the node is a live node of a live layout (exports check the pointers they get).
bool IsLiveNode(const IPlugin* node);
Node* AsLiveNode(IPlugin* node);

}  // namespace qorvel
