/*
 * Draws and drives a list of text rows inside one widget, without a node for each row. All rows
 * share one height, so hit testing, painting and scrolling are plain arithmetic on the row height
 * and the scroll offset. The hot and the selected row are separate indexes, with -1 for none;
 * pointer and keys move them and raise events carrying the row. Scrolling, resizing, inserting and
 * clearing each end by bringing the scroll bars up to date.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

#include "outside/qorvel/binding.h"
#include "outside/qorvel/node_kinds.h"
#include "outside/qorvel/painter.h"

namespace qorvel {

namespace {
constexpr int kWheelRows = 3;
}

Node* ListControlNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new ListControlNode(binding, parent);
}

void ListControlNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    setFocusPolicy(Qt::ClickFocus);
    bool ok = false;
    const int rowHeight = description.Attribute(QStringLiteral("row-height")).toInt(&ok);
    // The row height is used as a divisor throughout, so zero and negative values must not get in.
    if (ok && rowHeight > 0) {
        rowHeight_ = rowHeight;
    }
    rowStyle_ = description.Attribute(QStringLiteral("row-style"));
}

// Carries over the rows, their look and the selection. Scroll offset, hot row, pressed row and
// scroll bars stay with the original. The cast relies on the clone being of this same kind, as
// NewSameKind makes it.
void ListControlNode::CopyKindState(Node& clone) const {
    auto& copy = static_cast<ListControlNode&>(clone);
    copy.rows_ = rows_;
    copy.rowHeight_ = rowHeight_;
    copy.rowStyle_ = rowStyle_;
    copy.selected_ = selected_;
}

// Ten rows of 20 in a view of 150 give 50; five such rows fit and give 0.
int ListControlNode::ScrollRange() const {
    return std::max(0, static_cast<int>(rows_.size()) * rowHeight_ - height());
}

void ListControlNode::ScrollTo(int position) {
    const int clamped = std::clamp(position, 0, ScrollRange());
    if (clamped != offset_) {
        offset_ = clamped;
        update();
        SyncScrollBars();
    }
}

void ListControlNode::AddScrollBar(ScrollBarNode* bar) {
    bars_.erase(std::remove(bars_.begin(), bars_.end(), nullptr), bars_.end());
    if (std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) {
        bars_.emplace_back(bar);
    }
}

void ListControlNode::SyncScrollBars() {
    for (const auto& bar : bars_) {
        if (bar) {
            bar->TargetChanged();
        }
    }
}

int ListControlNode::RowAt(const QPoint& point) const {
    // While a button is held, Qt also delivers moves from outside the widget, and those must not
    // hit a row.
    if (!rect().contains(point)) {
        return -1;
    }
    // With offset 30 and row height 20, y 15 falls on row 2 (45 / 20). The empty space below the
    // last row gives -1.
    const int row = (point.y() + offset_) / rowHeight_;
    return row < static_cast<int>(rows_.size()) ? row : -1;
}

// Scrolls by the least amount: a row above the view goes to its top edge, one below to its bottom
// edge. Row 9 of height 20 in a view of 100 at offset 0 scrolls to 100.
void ListControlNode::EnsureVisible(int row) {
    if (row < 0) {
        return;
    }
    const int top = row * rowHeight_;
    if (top < offset_) {
        ScrollTo(top);
    } else if (top + rowHeight_ > offset_ + height()) {
        ScrollTo(top + rowHeight_ - height());
    }
}

void ListControlNode::SetHot(int row) {
    if (row == hot_) {
        return;
    }
    hot_ = row;
    update();
    // Moving off the rows clears the hot row without an event.
    if (row >= 0) {
        Raise(PLUGIN_EVENT_ITEM_HOVER, 0, row);
    }
}

void ListControlNode::PaintNode(QPainter& painter) {
    const Binding* binding = binding_.data();
    if (!binding) {
        return;
    }
    const Skin& skin = binding->GetSkin();
    PaintLook(painter, skin, rect(), CurrentLook(), QString());
    if (rows_.empty()) {
        return;
    }
    const bool disabled = IsEffectivelyDisabled();
    // The looks are resolved once for each paint rather than for each row.
    const Look normal = skin.Resolve(rowStyle_, NodeState{false, false, false, disabled});
    const Look hot = skin.Resolve(rowStyle_, NodeState{false, true, false, disabled});
    const Look selected = skin.Resolve(rowStyle_, NodeState{true, false, false, disabled});
    // Only the rows in view.
    const int first = std::max(0, offset_ / rowHeight_);
    // Rows partly in view count too: offset 30, height 100 and row height 20 paint rows 1 to 6, if
    // there are that many.
    const int last =
        std::min(static_cast<int>(rows_.size()) - 1, (offset_ + height()) / rowHeight_);
    for (int row = first; row <= last; ++row) {
        const QRect area(0, row * rowHeight_ - offset_, width(), rowHeight_);
        // Selection wins over hot when both fall on the same row.
        const Look& look = row == selected_ ? selected : row == hot_ ? hot : normal;
        PaintLook(painter, skin, area, look, rows_[static_cast<size_t>(row)].display);
    }
}

void ListControlNode::mousePressEvent(QMouseEvent* event) {
    Node::mousePressEvent(event);
    pressedRow_ = IsEffectivelyDisabled() ? -1 : RowAt(event->position().toPoint());
}

void ListControlNode::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // Cleared before any return or event, so one press can complete at most one click.
    const int pressed = pressedRow_;
    pressedRow_ = -1;
    pressed_ = false;
    if (!GetBinding() || IsEffectivelyDisabled() || event->button() != Qt::LeftButton) {
        return;
    }
    const int row = RowAt(event->position().toPoint());
    // A press that slid to another row before the release is no click.
    if (row < 0 || row != pressed) {
        return;
    }
    // A handler of the first event may delete this node or end its binding, so both are checked
    // before the second is raised. The selection is set first so that handlers already see it.
    QPointer<Node> self(this);
    DoSetSelectedItem(row);
    Raise(PLUGIN_EVENT_LISTCTRL_SELECT, 0, row);
    if (self && GetBinding()) {
        Raise(PLUGIN_EVENT_ROW_CLICK, 0, row);
    }
}

void ListControlNode::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    const int row = RowAt(event->position().toPoint());
    if (GetBinding() && !IsEffectivelyDisabled() && row >= 0 && event->button() == Qt::LeftButton) {
        // Qt sends a double click in place of the second press. Recording the row here lets the
        // release that follows count as a click as well.
        pressedRow_ = row;
        Raise(PLUGIN_EVENT_DBLCLICK, 0, row);
    }
}

void ListControlNode::mouseMoveEvent(QMouseEvent* event) {
    Node::mouseMoveEvent(event);
    if (GetBinding() && !IsEffectivelyDisabled()) {
        SetHot(RowAt(event->position().toPoint()));
    }
}

void ListControlNode::leaveEvent(QEvent* event) {
    Node::leaveEvent(event);
    if (hot_ != -1) {
        hot_ = -1;
        update();
    }
}

void ListControlNode::wheelEvent(QWheelEvent* event) {
    if (ScrollRange() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Each notch moves three rows: with row height 20, a delta of 120 scrolls up by 60.
    ScrollTo(offset_ - event->angleDelta().y() / 120 * kWheelRows * rowHeight_);
}

void ListControlNode::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(rows_.size());
    if (count == 0 || !GetBinding()) {
        event->ignore();
        return;
    }
    // Keys start from the hot row, or from the selected one if none is hot. They move only the hot
    // row; Enter or Space selects it.
    const int from = hot_ >= 0 ? hot_ : selected_;
    // A view lower than one row still pages by one.
    const int page = std::max(1, height() / rowHeight_);
    int to = from;
    switch (event->key()) {
        case Qt::Key_Up:
            to = from < 0 ? 0 : from - 1;
            break;
        case Qt::Key_Down:
            to = from + 1;
            break;
        case Qt::Key_PageUp:
            to = from - page;
            break;
        case Qt::Key_PageDown:
            to = from + page;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = count - 1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            // With neither a hot nor a selected row the key is consumed without effect.
            if (from >= 0) {
                DoSetSelectedItem(from);
                Raise(PLUGIN_EVENT_LISTCTRL_SELECT, 0, from);
            }
            return;
        default:
            event->ignore();
            return;
    }
    event->accept();
    // Brings every move back into the list: Down from -1 gives row 0, and Page Down near the end
    // stops at the last row.
    to = std::clamp(to, 0, count - 1);
    // Set directly rather than through SetHot, so keyboard movement raises no hover event.
    hot_ = to;
    EnsureVisible(to);
    update();
}

void ListControlNode::resizeEvent(QResizeEvent* event) {
    PlainNode::resizeEvent(event);
    // A taller view shortens the scroll range, which can leave the offset past its end. The bars
    // are told even when the offset holds, because the range depends on the height.
    const int clamped = std::clamp(offset_, 0, ScrollRange());
    if (clamped != offset_) {
        offset_ = clamped;
    }
    SyncScrollBars();
}

int ListControlNode::DoInsertItem(int index, const QString& text, int data) {
    const int count = static_cast<int>(rows_.size());
    // An index out of range appends: with 3 rows, both -1 and 9 insert at 3. The position really
    // used is returned.
    const int at = index < 0 || index > count ? count : index;
    // The text is kept twice: the wide string backs the pointer that DoGetItemText returns, the
    // QString is what painting uses.
    rows_.insert(rows_.begin() + at, Row{text.toStdWString(), text, data});
    // Keeps the selection on the same row: with row 2 selected, an insert at 1 makes it 3. No
    // selection, -1, is below any position and stays.
    if (selected_ >= at) {
        ++selected_;
    }
    // Repaint only when the new row can be in view.
    if (at * rowHeight_ < offset_ + height()) {
        update();
    }
    SyncScrollBars();
    return at;
}

// The pointer leads into the row's own string and holds only until rows are inserted or deleted.
const wchar_t* ListControlNode::DoGetItemText(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) {
        return nullptr;
    }
    return rows_[static_cast<size_t>(index)].text.c_str();
}

int ListControlNode::DoGetItemData(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) {
        // An index out of range gives 0, the same as a row that stores 0.
        return 0;
    }
    return rows_[static_cast<size_t>(index)].data;
}

void ListControlNode::DoDeleteAllItems() {
    rows_.clear();
    // These indexes would point past the emptied list, so they are reset together with it.
    selected_ = hot_ = pressedRow_ = -1;
    offset_ = 0;
    update();
    SyncScrollBars();
}

// An index out of range clears the selection. No event is raised here, that is left to the mouse
// and key handlers, and a row already selected is still scrolled into view.
void ListControlNode::DoSetSelectedItem(int index) {
    const int next = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
    if (next != selected_) {
        selected_ = next;
        update();
    }
    EnsureVisible(next);
}

}  // namespace qorvel
