/*
 * Builds the nodes of a layout from kind names and gives the smaller kinds their behaviour:
 * opening panels, check boxes, radio and tab groups, progress bars and hosted windows. A new node
 * is empty until Configure reads its attributes; a clone takes the same fields through
 * CopyKindState instead, so a field added to a kind belongs in both. Clicks change the node's own
 * state first and are then reported through Raise, so the window's handler already finds the new
 * state.
 */
#include "outside/qorvel/node_kinds.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

#include "outside/qorvel/binding.h"
#include "outside/qorvel/painter.h"
#include "platform/ui/window_bridge.h"

namespace qorvel {

Node* NewNodeOfKind(const QString& kind, Binding* binding, QWidget* parentWidget) {
    if (kind == QLatin1String("panel") || kind == QLatin1String("text") ||
        kind == QLatin1String("image") || kind == QLatin1String("radiogroup") ||
        kind == QLatin1String("tabgroup")) {
        return new PlainNode(binding, parentWidget);
    }
    if (kind == QLatin1String("button")) {
        return new ButtonNode(binding, parentWidget);
    }
    if (kind == QLatin1String("checkbox")) {
        return new CheckBoxNode(binding, parentWidget);
    }
    // Both kinds share one class, which later tells them apart by kind_ for its alignment, its
    // grouping and the event it raises.
    if (kind == QLatin1String("radio") || kind == QLatin1String("tab")) {
        return new ChoiceNode(binding, parentWidget);
    }
    if (kind == QLatin1String("progress")) {
        return new ProgressNode(binding, parentWidget);
    }
    if (kind == QLatin1String("impanelnode")) {
        return new PanelNode(binding, parentWidget);
    }
    if (kind == QLatin1String("host")) {
        return new HostNode(binding, parentWidget);
    }
    if (kind == QLatin1String("itemlist")) {
        return new ItemListNode(binding, parentWidget);
    }
    if (kind == QLatin1String("listctrl")) {
        return new ListControlNode(binding, parentWidget);
    }
    if (kind == QLatin1String("rowlist")) {
        return new RowListNode(binding, parentWidget);
    }
    if (kind == QLatin1String("scrollbar")) {
        return new ScrollBarNode(binding, parentWidget);
    }
    return nullptr;
}

// Each derived kind overrides this; one that inherited it would be cloned as a PlainNode and lose
// its behaviour.
Node* PlainNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new PlainNode(binding, parent);
}

Node* PanelNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new PanelNode(binding, parent);
}

void PanelNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    // Only the exact text "0" starts the panel closed; "1" or "false" leaves it open.
    expanded_ = description.Attribute(QStringLiteral("expanded")) != QLatin1String("0");
}

void PanelNode::CopyKindState(Node& clone) const {
    static_cast<PanelNode&>(clone).expanded_ = expanded_;
}

void PanelNode::PaintNode(QPainter& painter) {
    PlainNode::PaintNode(painter);
    // A small arrow at the right: down while open, right while closed.
    constexpr int kArrow = 4;
    // In a node 200 wide the centre is at x = 186, so the open arrow spans 182 to 190.
    const QPointF centre(width() - 14, height() / 2.0);
    QPolygonF arrow;
    if (expanded_) {
        arrow << centre + QPointF(-kArrow, -kArrow / 2.0) << centre + QPointF(kArrow, -kArrow / 2.0)
              << centre + QPointF(0, kArrow / 2.0);
    } else {
        arrow << centre + QPointF(-kArrow / 2.0, -kArrow) << centre + QPointF(-kArrow / 2.0, kArrow)
              << centre + QPointF(kArrow / 2.0, 0);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CurrentLook().color.value_or(QColor(0x6b, 0x74, 0x80)));
    painter.drawPolygon(arrow);
    painter.restore();
}

void PanelNode::mousePressEvent(QMouseEvent* event) {
    // Kept apart from the base class's pressed state and set without asking whether the node is
    // disabled, so a disabled panel still toggles.
    togglePressed_ = event->button() == Qt::LeftButton && !removed_;
    PlainNode::mousePressEvent(event);
}

void PanelNode::mouseReleaseEvent(QMouseEvent* event) {
    // The press must have begun here and the release must fall inside the node; dragging out
    // before letting go cancels the toggle.
    const bool toggle = togglePressed_ && event->button() == Qt::LeftButton &&
                        rect().contains(event->position().toPoint());
    togglePressed_ = false;
    // The base handler can run the window's code, which may destroy this node or remove it. The
    // guarded pointer covers the first case and removed_ the second, where the object lives on for
    // a while.
    QPointer<PanelNode> self(this);
    PlainNode::mouseReleaseEvent(event);
    if (self && toggle && !self->removed_) {
        self->DoSetExpanded(!self->expanded_);
    }
}

void PanelNode::DoSetExpanded(bool expanded) {
    if (expanded_ == expanded) {
        return;
    }
    expanded_ = expanded;
    update();
    // The items this panel heads are siblings, not children, so the parent has to do the layout.
    RelayoutParent();
}

Node* ButtonNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new ButtonNode(binding, parent);
}

Node* CheckBoxNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new CheckBoxNode(binding, parent);
}

void CheckBoxNode::OnClick() {
    SetChecked(!checked_);
    Raise(PLUGIN_EVENT_CHECK, checked_ ? 1 : 0);
}

Node* ChoiceNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new ChoiceNode(binding, parent);
}

void ChoiceNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    page_ = description.Attribute(QStringLiteral("page"));
}

void ChoiceNode::CopyKindState(Node& clone) const {
    static_cast<ChoiceNode&>(clone).page_ = page_;
}

Qt::Alignment ChoiceNode::DefaultTextAlign() const {
    return kind_ == QLatin1String("tab") ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

// Counts the siblings of the same kind before this one: in tab, panel, tab the second tab gets 1.
// Without a parent the result is 0, as for a first choice.
int ChoiceNode::IndexInGroup() const {
    int index = 0;
    for (const Node* sibling : parent_ ? parent_->Children() : std::vector<Node*>{}) {
        if (sibling == this) {
            return index;
        }
        if (sibling->Kind() == kind_) {
            ++index;
        }
    }
    return 0;
}

void ChoiceNode::ShowPage(bool shown) {
    Binding* binding = GetBinding();
    if (page_.isEmpty() || !binding || !binding->Root()) {
        return;
    }
    Node* root = binding->Root();
    const std::wstring name = page_.toStdWString();
    // The page is looked up by name at each call, and the root itself may be the page.
    Node* page = root->Name() == name ? root : root->FindDescendant(name);
    if (page && page->IsShown() != shown) {
        page->Show(shown);
    }
}

// The other choices are cleared and their pages hidden before this one's page is shown. If two
// tabs name the same page, the reverse order would leave it hidden. Unchecking touches this node
// only, so a group can end up with nothing checked.
void ChoiceNode::DoSetCheck(bool check) {
    if (check && parent_) {
        for (Node* sibling : parent_->Children()) {
            if (sibling != this && sibling->Kind() == kind_) {
                // The cast holds because a node of the same kind is made as a ChoiceNode too.
                auto* other = static_cast<ChoiceNode*>(sibling);
                other->SetChecked(false);
                other->ShowPage(false);
            }
        }
    }
    SetChecked(check);
    ShowPage(check);
}

void ChoiceNode::OnClick() {
    // A click on the choice already checked keeps it checked and still raises the event.
    DoSetCheck(true);
    Raise(kind_ == QLatin1String("tab") ? PLUGIN_EVENT_TAB_SELECT : PLUGIN_EVENT_RADIO,
          IndexInGroup());
}

Node* ProgressNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new ProgressNode(binding, parent);
}

void ProgressNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    barStyle_ = description.Attribute(QStringLiteral("bar-style"));
    // Text that is no number reads as 0, and DoSetPos limits the rest, so "150" becomes 100.
    DoSetPos(description.Attribute(QStringLiteral("pos")).toInt());
}

void ProgressNode::CopyKindState(Node& clone) const {
    auto& copy = static_cast<ProgressNode&>(clone);
    copy.pos_ = pos_;
    copy.barStyle_ = barStyle_;
}

void ProgressNode::DoSetPos(int percent) {
    const int clamped = std::clamp(percent, 0, 100);
    if (clamped != pos_) {
        pos_ = clamped;
        update();
    }
}

void ProgressNode::PaintNode(QPainter& painter) {
    const Binding* binding = binding_.data();
    if (!binding) {
        return;
    }
    const Skin& skin = binding->GetSkin();
    PaintLook(painter, skin, rect(), CurrentLook(), QString());
    // Whole-number division rounds down: width 150 at 33 percent fills 49 pixels, and width 50 at
    // 1 percent fills none, so no bar is painted.
    const int filled = width() * pos_ / 100;
    if (filled > 0) {
        PaintLook(painter, skin, QRect(0, 0, filled, height()), skin.Resolve(barStyle_, State()),
                  QString());
    }
    if (!text_.empty()) {
        const Look look = CurrentLook();
        // The text is painted last, over the bar, with only the colour and font carried over; the
        // full look would cover the bar again.
        Look textOnly;
        textOnly.color = look.color;
        textOnly.font = look.font;
        PaintLook(painter, skin, rect(), textOnly, QString::fromStdWString(text_),
                  TextOptions{false, Qt::AlignCenter});
    }
}

Node* HostNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new HostNode(binding, parent);
}

BOOL HostNode::DoAttachWindow(HWND window) {
    QWidget* widget = vexa::ui::bridge::FindWindowWidget(window);
    // Only a child widget can be hosted; an unknown handle or a top-level window is refused.
    if (!widget || widget->isWindow()) {
        return FALSE;
    }
    // Qt hides a widget when its parent changes, so its own visibility is noted first and restored
    // after the layout, once it has its new geometry.
    const bool wasShown = !widget->isHidden();
    widget->setParent(this);
    hosted_ = widget;
    LayoutChildren();
    widget->setVisible(wasShown);
    return TRUE;
}

void HostNode::LayoutChildren() {
    PlainNode::LayoutChildren();
    // The pointer clears itself if the widget is destroyed, and one that has since moved to
    // another parent is left where it is.
    if (hosted_ && hosted_->parentWidget() == this) {
        hosted_->setGeometry(ChildArea());
    }
}

}  // namespace qorvel
