// The node kinds with behaviour beyond painting a look and reporting clicks.
#pragma once

#include <algorithm>

#include <QImage>
#include <QPointer>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "outside/qorvel/node.h"

namespace qorvel {

// A new node of the kind (null for an unknown kind), not yet configured.
Node* NewNodeOfKind(const QString& kind, Binding* binding, QWidget* parentWidget);

// Panels, texts and images: a look, a text and children.
class PlainNode : public Node {
  public:
    using Node::Node;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
};

// Buttons centre their text.
class ButtonNode : public PlainNode {
  public:
    using PlainNode::PlainNode;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    Qt::Alignment DefaultTextAlign() const override { return Qt::AlignCenter; }
};

// A check box toggles on a click and reports PLUGIN_EVENT_CHECK with its new state.
class CheckBoxNode : public PlainNode {
  public:
    using PlainNode::PlainNode;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void OnClick() override;
};

// A radio button or tab: one of its group (the siblings of its kind) is checked; a click
// checks it and reports PLUGIN_EVENT_RADIO or PLUGIN_EVENT_TAB_SELECT (value 1 = its index
// among its siblings of that kind). A tab shows the node its "page" names and hides the
// pages of the other tabs.
class ChoiceNode : public PlainNode {
  public:
    using PlainNode::PlainNode;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void CopyKindState(Node& clone) const override;
    Qt::Alignment DefaultTextAlign() const override;
    void OnClick() override;
    void DoSetCheck(bool check) override;

  private:
    int IndexInGroup() const;
    void ShowPage(bool shown);
    QString page_;
};

// A panel node of an item list ("impanelnode"): the head of the items that follow it up to
// the next panel node, which the list shows only while it is open. A left click opens or
// closes it, also while it is disabled; an arrow at its right shows which it is.
class PanelNode : public PlainNode {
  public:
    using PlainNode::PlainNode;
    bool Expanded() const { return expanded_; }

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void CopyKindState(Node& clone) const override;
    void PaintNode(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void DoSetExpanded(bool expanded) override;
    bool DoIsExpanded() const override { return expanded_; }

  private:
    bool expanded_ = true;
    bool togglePressed_ = false;
};

class ProgressNode : public PlainNode {
  public:
    using PlainNode::PlainNode;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void CopyKindState(Node& clone) const override;
    void PaintNode(QPainter& painter) override;
    void DoSetPos(int percent) override;
    int DoGetPos() const override { return pos_; }

  private:
    int pos_ = 0;
    QString barStyle_;
};

// Hosts a native child window, which covers the node's area.
class HostNode : public PlainNode {
  public:
    using PlainNode::PlainNode;
    void LayoutChildren() override;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    BOOL DoAttachWindow(HWND window) override;

  private:
    QPointer<QWidget> hosted_;
};

class ScrollBarNode;

// Something a scroll bar can move: a vertical content taller than its view.
class Scrollable {
  public:
    virtual ~Scrollable() = default;
    virtual int ScrollRange() const = 0;  // content height - view height, at least 0
    virtual int ScrollPosition() const = 0;
    virtual int ScrollPage() const = 0;  // the view height
    virtual void ScrollTo(int position) = 0;
    // A bar that shows the position and is told when it changes.
    virtual void AddScrollBar(ScrollBarNode* bar) = 0;
};

// Cloned items stacked from the top, scrolled by the wheel or a scroll bar.
class ItemListNode : public PlainNode, public Scrollable {
  public:
    using PlainNode::PlainNode;

    bool TakesWheel() const override { return true; }
    void ItemClicked(Node* item);
    void ItemEntered(Node* item);
    void AddScrollBar(ScrollBarNode* bar) override;

    int ScrollRange() const override;
    int ScrollPosition() const override { return offset_; }
    int ScrollPage() const override { return ChildArea().height(); }
    void ScrollTo(int position) override;
    void LayoutChildren() override;

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    IPlugin* DoGetCurrentItem() override;
    void DoRelayoutItems() override;
    IPlugin* DoGetItemHolder(int position) override;
    void DoSetCurrentItem(IPlugin* item) override;
    IPlugin* DoGetHotItem() override;
    void DoResetItemRefs() override;
    Scrollable* ScrollTarget() override { return this; }

  private:
    void SyncScrollBars();
    // Whether the node is this list's item or a sub-item of one of its holders.
    bool HoldsItem(const Node* node) const;
    int content_ = 0;
    int offset_ = 0;
    int step_ = 30;
    QPointer<Node> current_;
    QPointer<Node> hovered_;
    QPointer<Node> selected_;
    std::vector<QPointer<ScrollBarNode>> bars_;
};

// Rows painted by the node itself, so that lists of many thousand rows stay quick: only the
// rows in view are drawn.
class ListControlNode : public PlainNode, public Scrollable {
  public:
    using PlainNode::PlainNode;

    bool TakesWheel() const override { return true; }
    int ScrollRange() const override;
    int ScrollPosition() const override { return offset_; }
    int ScrollPage() const override { return height(); }
    void ScrollTo(int position) override;
    void AddScrollBar(ScrollBarNode* bar) override;
    // The row at a point of the node, or -1.
    int RowAt(const QPoint& point) const;
    int RowHeight() const { return rowHeight_; }

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void CopyKindState(Node& clone) const override;
    void PaintNode(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    int DoInsertItem(int index, const QString& text, int data) override;
    int DoGetItemCount() const override { return static_cast<int>(rows_.size()); }
    const wchar_t* DoGetItemText(int index) override;
    int DoGetItemData(int index) const override;
    void DoDeleteAllItems() override;
    int DoGetSelectedItem() const override { return selected_; }
    void DoSetSelectedItem(int index) override;
    IPlugin* DoGetListArea() override { return this; }
    Scrollable* ScrollTarget() override { return this; }

  private:
    struct Row {
        std::wstring text;
        QString display;
        int data;
    };
    void EnsureVisible(int row);
    void SetHot(int row);
    void SyncScrollBars();
    std::vector<Row> rows_;
    int rowHeight_ = 24;
    QString rowStyle_;
    int offset_ = 0;
    int selected_ = -1;
    int hot_ = -1;
    int pressedRow_ = -1;
    std::vector<QPointer<ScrollBarNode>> bars_;
};

// Rows painted through a template child (its "template" attribute names it): each row keeps
// its own texts, visibility and ticks of the template's parts, and only the rows in view are
// laid out and painted, so that a list of many thousand such rows holds no widget per row.
// A click raises PLUGIN_EVENT_ITEM_CLICK and a right click PLUGIN_EVENT_ROW_CLICK (value 1 =
// the row's id, value 2 = the part's index), after which a check box part toggles; the
// pointer entering a row, or another part of the row, raises PLUGIN_EVENT_ITEM_HOVER (value 1 =
// the row's id, value 2 = the part's index).
class RowListNode : public PlainNode, public Scrollable {
  public:
    using PlainNode::PlainNode;

    bool TakesWheel() const override { return true; }
    int ScrollRange() const override;
    int ScrollPosition() const override { return offset_; }
    int ScrollPage() const override { return height(); }
    void ScrollTo(int position) override;
    void AddScrollBar(ScrollBarNode* bar) override;
    void LayoutChildren() override;

    // Rows are named by ids above 0 that the list never gives twice.
    int AddRow();
    // `count` rows with consecutive ids (the first returned), filled when first needed.
    int AddRows(int count);
    void SetFiller(RowListFill fill, void* context);
    void DeleteRow(int id);
    // Deletes the rows of the ids in one pass; unknown ids are skipped.
    void DeleteRows(std::span<const int> ids);
    void DeleteAllRows();
    int RowCount() const { return static_cast<int>(rows_.size()); }
    int RowIdAt(int index) const;
    int IndexOf(int id) const;
    // Part states of a row; false or null for an unknown row or part.
    bool SetPartText(int id, const std::wstring& part, const wchar_t* text);
    const wchar_t* PartText(int id, const std::wstring& part);
    bool SetPartShown(int id, const std::wstring& part, bool shown);
    int PartShown(int id, const std::wstring& part);
    bool SetPartCheck(int id, const std::wstring& part, bool check);
    int PartCheck(int id, const std::wstring& part);
    bool SetPartDisabled(int id, const std::wstring& part, bool disabled);
    int PartDisabled(int id, const std::wstring& part);
    // A null image removes the row's picture of the part.
    bool SetPartImage(int id, const std::wstring& part, QImage image);
    bool HasPartImage(int id, const std::wstring& part);
    // Scrolls the least that brings the row into view.
    void EnsureVisible(int id);
    // The row drawn in the focus look (0: none).
    void SetFocusRow(int id);
    int EventRow() const { return eventRow_; }
    const wchar_t* EventPart();
    int HotRow() const { return hot_; }
    const wchar_t* HotPart();
    // The row's rectangle in own coordinates (empty for an unknown row).
    QRect RowRect(int id) const;
    // The part's rectangle in the row at the row's top-left corner (empty for an unknown part).
    QRect PartRect(const std::wstring& part);

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void CopyKindState(Node& clone) const override;
    void PaintNode(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void DoRelayoutItems() override;

  private:
    struct Part {
        Node* node;
        int parent;  // index of the enclosing part, -1 for the template itself
        QRect rect;  // in the row
    };
    struct Row {
        int id;
        std::uint32_t shown;
        std::uint32_t checked;
        // The texts set on the row, by part; the other parts show the template's.
        std::vector<std::pair<int, std::wstring>> texts;
        std::uint32_t disabled = 0;
        // Pictures drawn over the parts' looks, by part.
        std::vector<std::pair<int, QImage>> images;
        // Its parts are still to be set by the filler.
        bool pending = false;
        const std::wstring* TextOf(int part) const;
        const QImage* ImageOf(int part) const;
    };
    static constexpr int kMaxParts = 32;
    Node* Template();
    // Collects the template's parts and lays them out at the list's width.
    bool PrepareParts();
    int PartIndex(const std::wstring& name);
    Row NewRow();
    // The row, filled first when it is still pending; null for an unknown id.
    Row* FindRow(int id);
    Row* FilledAt(int index);
    int RowAt(const QPoint& point) const;
    int PartAt(const Row& row, const QPoint& inRow) const;
    bool IsPartShown(const Row& row, int part) const;
    void SetHot(int id);
    void SyncScrollBars();

    QString templateName_;
    QPointer<Node> template_;
    std::vector<Part> parts_;
    int partsWidth_ = -1;
    int rowHeight_ = 30;
    std::vector<Row> rows_;
    int nextId_ = 1;
    int offset_ = 0;
    int hot_ = 0;
    int focus_ = 0;
    int pressedRow_ = 0;
    int eventRow_ = 0;
    int eventPart_ = -1;
    int hotPart_ = 0;
    QPoint hotPoint_;
    std::vector<QPointer<ScrollBarNode>> bars_;
    RowListFill fill_ = nullptr;
    void* fillContext_ = nullptr;
};

// A vertical scroll bar for the node its "target" names; it hides itself while there is
// nothing to scroll and reports PLUGIN_EVENT_SCROLL (value 1 = the position) when moved.
// A bar without a target that was given a range (ScrollBar_SetRange) moves through whole
// steps of its own instead (rows of a grid that its window fills itself).
class ScrollBarNode : public PlainNode {
  public:
    using PlainNode::PlainNode;
    bool TakesWheel() const override { return true; }
    // Steps 0 to maximum - 1, of which `page` are in view; the position is kept within.
    void SetStepRange(int maximum, int page);
    void GetStepRange(int& maximum, int& page) const;
    // The target moved or changed its size.
    void TargetChanged();
    // Moves the target and reports PLUGIN_EVENT_SCROLL when its position changed.
    void ScrollTo(int position);

  protected:
    Node* NewSameKind(Binding* binding, QWidget* parent) const override;
    void Configure(const NodeSpec& description) override;
    void CopyKindState(Node& clone) const override;
    void PaintNode(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    Scrollable* ScrollTarget() override { return Target(); }

  private:
    Scrollable* Target() const;
    QRect ThumbRect() const;
    // Scroll bars: the target's position in pixels, set without an event.
    void DoSetPos(int position) override;
    int DoGetPos() const override;
    // The bar's own steps, for a bar without a target.
    class Steps : public Scrollable {
      public:
        int ScrollRange() const override { return std::max(0, maximum - page); }
        int ScrollPosition() const override { return position; }
        int ScrollPage() const override { return page; }
        void ScrollTo(int to) override { position = std::clamp(to, 0, ScrollRange()); }
        void AddScrollBar(ScrollBarNode*) override {}
        int maximum = 0;
        int page = 1;
        int position = 0;
    };
    QString targetName_;
    QString thumbStyle_;
    bool stepped_ = false;
    Steps steps_;
    mutable QPointer<Node> target_;
    int dragFrom_ = -1;
    int dragStartPosition_ = 0;
};

}  // namespace qorvel
