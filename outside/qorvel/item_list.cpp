/*
 * Stacks child nodes in a scrolling column and tracks the current, selected and hovered item.
 * LayoutChildren places the children at the scroll offset and measures their total height, which
 * sets the scroll range and is then reported to the scroll bars. Wheel and keys go through
 * ScrollTo, which lays out again only when the offset really changes. Clicks and hovers set the
 * current item before raising their event, so a handler can ask for it.
 */
#include <QKeyEvent>
#include <QWheelEvent>

#include <algorithm>

#include "outside/qorvel/binding.h"
#include "outside/qorvel/node_kinds.h"

namespace qorvel {

Node* ItemListNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new ItemListNode(binding, parent);
}

void ItemListNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    setFocusPolicy(Qt::ClickFocus);
    bool ok = false;
    const int step = description.Attribute(QStringLiteral("scroll-step")).toInt(&ok);
    // A missing, non-numeric or non-positive value keeps the step the node already has.
    if (ok && step > 0) {
        step_ = step;
    }
}

// With heights 20 and 30, spacing 5 and offset 10, the children land at -10 and 15 from the top of
// the area, and the content height is 55.
void ItemListNode::LayoutChildren() {
    const QRect area = ChildArea();
    int y = 0;
    bool first = true;
    bool folded = false;  // under a closed panel node
    for (Node* child : children_) {
        if (const auto* panel = dynamic_cast<const PanelNode*>(child)) {
            // A panel governs the children after it, up to the next panel, and is itself laid out
            // even when closed.
            folded = !panel->Expanded();
        } else if (child->IsShown()) {
            // Hides only the widget. IsShown must stay true, since the next layout reads it to
            // bring the item back when the panel opens.
            child->QWidget::setVisible(!folded);
        }
        if (!child->IsShown() || (folded && !dynamic_cast<const PanelNode*>(child))) {
            continue;
        }
        if (!first) {
            y += spacing_;
        }
        first = false;
        QRect rect = PlaceInArea(*child, area);
        const int height =
            child->placement_.height ? *child->placement_.height : child->NaturalSize().height();
        // setTop moves only the top edge and so changes the height; setHeight has to come after
        // it.
        rect.setTop(area.top() + y - offset_);
        rect.setHeight(height);
        child->Place(rect);
        y += height;
    }
    content_ = y;
    // Content that shrank or a view that grew can leave the offset past the end: content 300 in a
    // view of 200 turns offset 150 into 100. The content height does not depend on the offset, so
    // the second pass has nothing left to clamp.
    const int clamped = std::clamp(offset_, 0, ScrollRange());
    if (clamped != offset_) {
        offset_ = clamped;
        LayoutChildren();
        return;
    }
    SyncScrollBars();
}

int ItemListNode::ScrollRange() const {
    return std::max(0, content_ - ChildArea().height());
}

void ItemListNode::ScrollTo(int position) {
    const int clamped = std::clamp(position, 0, ScrollRange());
    if (clamped != offset_) {
        offset_ = clamped;
        LayoutChildren();
        update();
    }
}

void ItemListNode::AddScrollBar(ScrollBarNode* bar) {
    // Bars deleted meanwhile read as null and are dropped here; adding the same bar twice keeps
    // one entry.
    bars_.erase(std::remove(bars_.begin(), bars_.end(), nullptr), bars_.end());
    if (std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) {
        bars_.emplace_back(bar);
    }
}

void ItemListNode::SyncScrollBars() {
    for (const auto& bar : bars_) {
        if (bar) {
            bar->TargetChanged();
        }
    }
}

void ItemListNode::ItemClicked(Node* item) {
    current_ = item;
    Raise(PLUGIN_EVENT_ITEM_CLICK);
}

void ItemListNode::ItemEntered(Node* item) {
    // Repeated enters on the same item raise a single event.
    if (hovered_ == item) {
        return;
    }
    hovered_ = item;
    current_ = item;
    Raise(PLUGIN_EVENT_ITEM_HOVER);
}

IPlugin* ItemListNode::DoGetCurrentItem() {
    Node* item = current_.data();
    return item && !item->IsRemoved() ? item : nullptr;
}

void ItemListNode::DoRelayoutItems() {
    LayoutChildren();
    update();
}

// The node must lie below this list and also be either its direct child or directly inside an item
// holder; deeper parts of an item do not count.
bool ItemListNode::HoldsItem(const Node* node) const {
    if (!node || node->IsRemoved()) {
        return false;
    }
    for (const Node* parent = node->ParentNode(); parent; parent = parent->ParentNode()) {
        if (parent == this) {
            return node->ParentNode() == this || node->ParentNode()->IsItemHolder();
        }
    }
    return false;
}

// Counts only clones that are not removed. Among a template, a clone, a removed clone and a clone,
// position 1 is the last one.
IPlugin* ItemListNode::DoGetItemHolder(int position) {
    int index = 0;
    for (Node* child : children_) {
        if (!child->IsClone() || child->IsRemoved()) {
            continue;
        }
        if (index++ == position) {
            return child->FindItemHolder();
        }
    }
    return nullptr;
}

void ItemListNode::DoSetCurrentItem(IPlugin* item) {
    Node* node = item ? AsLiveNode(item) : nullptr;
    // An item from elsewhere is ignored before anything changes; null clears both the selection
    // and the current item.
    if (item && !HoldsItem(node)) {
        return;
    }
    if (selected_ && selected_ != node) {
        selected_->SetSelected(false);
    }
    selected_ = node;
    current_ = node;
    if (node) {
        node->SetSelected(true);
    }
}

IPlugin* ItemListNode::DoGetHotItem() {
    Node* item = hovered_.data();
    return item && !item->IsRemoved() ? item : nullptr;
}

void ItemListNode::DoResetItemRefs() {
    if (selected_) {
        selected_->SetSelected(false);
    }
    selected_ = nullptr;
    current_ = nullptr;
    hovered_ = nullptr;
}

void ItemListNode::wheelEvent(QWheelEvent* event) {
    // With nothing to scroll, the event is left for a parent to take.
    if (ScrollRange() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Qt reports 120 per wheel notch, positive when turned away from the user, so -240 moves the
    // content two steps further down.
    const int notches = event->angleDelta().y() / 120;
    ScrollTo(offset_ - notches * step_);
}

void ItemListNode::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
            ScrollTo(offset_ - step_);
            break;
        case Qt::Key_Down:
            ScrollTo(offset_ + step_);
            break;
        case Qt::Key_PageUp:
            ScrollTo(offset_ - ScrollPage());
            break;
        case Qt::Key_PageDown:
            ScrollTo(offset_ + ScrollPage());
            break;
        default:
            event->ignore();
            return;
    }
    event->accept();
}

}  // namespace qorvel
