// The node kinds with behaviour beyond painting a look and reporting clicks.
#pragma once

#include <QPointer>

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

// Something a scroll bar can move: a vertical content taller than its view.
class Scrollable {
  public:
    virtual ~Scrollable() = default;
    virtual int ScrollRange() const = 0;  // content height - view height, at least 0
    virtual int ScrollPosition() const = 0;
    virtual int ScrollPage() const = 0;  // the view height
    virtual void ScrollTo(int position) = 0;
};

class ScrollBarNode;

// Cloned items stacked from the top, scrolled by the wheel or a scroll bar.
class ItemListNode : public PlainNode, public Scrollable {
  public:
    using PlainNode::PlainNode;

    bool TakesWheel() const override { return true; }
    void ItemClicked(Node* item);
    void ItemEntered(Node* item);
    void AddScrollBar(ScrollBarNode* bar);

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
    void AddScrollBar(ScrollBarNode* bar);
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

// A vertical scroll bar for the node its "target" names; it hides itself while there is
// nothing to scroll and reports PLUGIN_EVENT_SCROLL (value 1 = the position) when moved.
class ScrollBarNode : public PlainNode {
  public:
    using PlainNode::PlainNode;
    bool TakesWheel() const override { return true; }
    // The target moved or changed its size.
    void TargetChanged();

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
    void ScrollTo(int position);
    QString targetName_;
    QString thumbStyle_;
    mutable QPointer<Node> target_;
    int dragFrom_ = -1;
    int dragStartPosition_ = 0;
};

}  // namespace qorvel
