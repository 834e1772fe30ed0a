/*
 * Draws a scroll bar and turns presses, drags and wheel turns into positions of a Scrollable.
 * Target() decides what is scrolled: the bar's own steps_ once SetStepRange has taken effect, else
 * the node named by the target attribute, looked up from the binding's root when first needed. The
 * position is held by that target, so the thumb is worked out afresh for painting and hit tests.
 * User input goes through the bar's ScrollTo, which raises PLUGIN_EVENT_SCROLL on a real change,
 * while DoSetPos moves the target without raising it here.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "outside/qorvel/binding.h"
#include "outside/qorvel/node_kinds.h"
#include "outside/qorvel/painter.h"

namespace qorvel {

namespace {
constexpr int kMinThumb = 16;
}

Node* ScrollBarNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new ScrollBarNode(binding, parent);
}

void ScrollBarNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    setFocusPolicy(Qt::ClickFocus);
    targetName_ = description.Attribute(QStringLiteral("target"));
    thumbStyle_ = description.Attribute(QStringLiteral("thumb-style"));
}

// target_ is left out on purpose: the clone looks the name up under its own binding and registers
// itself with what it finds. The cast requires a clone of this same class.
void ScrollBarNode::CopyKindState(Node& clone) const {
    auto& copy = static_cast<ScrollBarNode&>(clone);
    copy.targetName_ = targetName_;
    copy.thumbStyle_ = thumbStyle_;
    copy.stepped_ = stepped_;
    copy.steps_ = steps_;
}

// A bar with a target name ignores the call. A maximum of 0 or less leaves nothing to scroll, and
// page is kept at 1 or more.
void ScrollBarNode::SetStepRange(int maximum, int page) {
    if (!targetName_.isEmpty()) {
        return;
    }
    stepped_ = true;
    steps_.maximum = std::max(0, maximum);
    steps_.page = std::max(1, page);
    // Must follow the two assignments, so that the old position is applied against the new range.
    steps_.ScrollTo(steps_.position);
    TargetChanged();
}

// Two zeros mean that no step range was set; a set one has a page of at least 1.
void ScrollBarNode::GetStepRange(int& maximum, int& page) const {
    maximum = stepped_ ? steps_.maximum : 0;
    page = stepped_ ? steps_.page : 0;
}

Scrollable* ScrollBarNode::Target() const {
    if (stepped_) {
        return const_cast<Steps*>(&steps_);
    }
    // A failed lookup leaves target_ null and is tried again on the next call. A node that is
    // found but is not Scrollable stays cached, and the cast at the end yields null.
    if (!target_) {
        Binding* binding = binding_.data();
        if (!binding || !binding->Root() || targetName_.isEmpty()) {
            return nullptr;
        }
        Node* found = binding->Root()->FindDescendant(targetName_.toStdWString());
        if (auto* scrollable = dynamic_cast<Scrollable*>(found)) {
            scrollable->AddScrollBar(const_cast<ScrollBarNode*>(this));
        }
        target_ = found;
    }
    return dynamic_cast<Scrollable*>(target_.data());
}

void ScrollBarNode::showEvent(QShowEvent* event) {
    PlainNode::showEvent(event);
    // A target filled while the window was hidden told no bar: the bar looks for itself.
    TargetChanged();
}

void ScrollBarNode::TargetChanged() {
    const Scrollable* target = Target();
    const bool needed = target && target->ScrollRange() > 0;
    // Shown exactly while there is something to scroll.
    if (needed != shown_) {
        Show(needed);
    }
    update();
}

// Scroll range is the greatest position, so range + page stands for the whole content. With height
// 200, page 100 and range 300 the thumb is 200 * 100 / 400 = 50 high; at position 150 its top is
// 150 * 150 / 300 = 75, and at 300 it ends at the track's end.
QRect ScrollBarNode::ThumbRect() const {
    const Scrollable* target = Target();
    if (!target || target->ScrollRange() <= 0) {
        return QRect();
    }
    const int range = target->ScrollRange();
    const int page = std::max(1, target->ScrollPage());
    const int track = height();
    const int thumb = std::clamp(track * page / (range + page), kMinThumb, track);
    const int top = (track - thumb) * target->ScrollPosition() / range;
    return QRect(0, top, width(), thumb);
}

void ScrollBarNode::PaintNode(QPainter& painter) {
    const Binding* binding = binding_.data();
    if (!binding) {
        return;
    }
    const Skin& skin = binding->GetSkin();
    PaintLook(painter, skin, rect(), CurrentLook(), QString());
    const QRect thumb = ThumbRect();
    if (thumb.isEmpty()) {
        return;
    }
    // A running drag counts as pressed, even when the pointer has left the thumb.
    Look look = skin.Resolve(thumbStyle_, NodeState{false, hover_, dragFrom_ >= 0, false});
    // A thumb style without background and image would leave the thumb unseen, so a plain rounded
    // one stands in.
    if (!look.background && !look.image) {
        look.background = QColor(0xC1, 0xC7, 0xD0);
        look.radius = width() / 2;
    }
    PaintLook(painter, skin, thumb, look, QString());
}

void ScrollBarNode::mousePressEvent(QMouseEvent* event) {
    Node::mousePressEvent(event);
    Scrollable* target = Target();
    if (!target || event->button() != Qt::LeftButton || IsEffectivelyDisabled()) {
        return;
    }
    const QRect thumb = ThumbRect();
    const int y = event->position().toPoint().y();
    if (thumb.contains(event->position().toPoint())) {
        // dragFrom_ is both the starting y and the drag flag; a negative value means no drag.
        dragFrom_ = y;
        dragStartPosition_ = target->ScrollPosition();
        return;
    }
    // A click on the track moves by a page towards it.
    const int page = target->ScrollPage();
    ScrollTo(target->ScrollPosition() + (y < thumb.top() ? -page : page));
}

void ScrollBarNode::mouseMoveEvent(QMouseEvent* event) {
    Node::mouseMoveEvent(event);
    Scrollable* target = Target();
    if (dragFrom_ < 0 || !target) {
        return;
    }
    const int travel = height() - ThumbRect().height();
    if (travel <= 0) {
        return;
    }
    // Measured from the start of the drag, so rounding does not add up over many moves. With
    // travel 150 and range 300, 10 pixels down give 20 units.
    const int moved = event->position().toPoint().y() - dragFrom_;
    ScrollTo(dragStartPosition_ + moved * target->ScrollRange() / travel);
}

void ScrollBarNode::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    pressed_ = false;
    dragFrom_ = -1;
    update();
}

void ScrollBarNode::wheelEvent(QWheelEvent* event) {
    Scrollable* target = Target();
    if (!target || target->ScrollRange() == 0) {
        // Leaves the wheel event to the parent widget when there is nothing to scroll here.
        event->ignore();
        return;
    }
    event->accept();
    // One notch is 120, and turning up lowers the position. A page of 100 moves by 25 a notch; a
    // page of 3 would give 0, so at least 1 is used.
    ScrollTo(target->ScrollPosition() -
             event->angleDelta().y() / 120 * std::max(1, target->ScrollPage() / 4));
}

void ScrollBarNode::ScrollTo(int position) {
    Scrollable* target = Target();
    if (!target) {
        return;
    }
    const int before = target->ScrollPosition();
    target->ScrollTo(position);
    // Compares what the target really took, so a request that changes nothing raises no event, and
    // the event carries the resulting position.
    if (target->ScrollPosition() != before) {
        update();
        Raise(PLUGIN_EVENT_SCROLL, target->ScrollPosition());
    }
}

void ScrollBarNode::DoSetPos(int position) {
    if (Scrollable* target = Target()) {
        target->ScrollTo(position);
        update();
    }
}

int ScrollBarNode::DoGetPos() const {
    const Scrollable* target = Target();
    return target ? target->ScrollPosition() : 0;
}

}  // namespace qorvel
