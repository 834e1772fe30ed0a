/*
 * Keeps a scrolling list whose rows are plain records instead of nodes. A child node serves as
 * template: Template flattens it into numbered parts, PrepareParts measures them at the list's
 * width, and each row holds bits, texts and pictures keyed by part number. Painting and hit
 * testing combine those shared rectangles with a row's index and the scroll offset. Rows stay
 * sorted by id, which the lookups rely on, and rows added in bulk may be filled by a callback when
 * first needed. Mouse input becomes events carrying a row id and a part number.
 */
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <vector>

#include "outside/qorvel/binding.h"
#include "outside/qorvel/node_kinds.h"
#include "outside/qorvel/painter.h"

namespace qorvel {

namespace {
constexpr int kWheelRows = 3;

// A row's shown, checked and disabled flags hold one bit per part number. The shift is defined for
// 0 to 31 only, so kMaxParts must not exceed 32.
std::uint32_t Bit(int part) {
    return std::uint32_t{1} << part;
}
}  // namespace

Node* RowListNode::NewSameKind(Binding* binding, QWidget* parent) const {
    return new RowListNode(binding, parent);
}

void RowListNode::Configure(const NodeSpec& description) {
    PlainNode::Configure(description);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, Qt sends move events only while a button is held, and the hot row would
    // not follow the pointer.
    setMouseTracking(true);
    templateName_ = description.Attribute(QStringLiteral("template"));
}

// Only the template's name is copied, not the rows, the filler or the offset; the clone then finds
// the template among its own children. The cast needs a clone made by NewSameKind.
void RowListNode::CopyKindState(Node& clone) const {
    static_cast<RowListNode&>(clone).templateName_ = templateName_;
}

// Searches the direct children at first use and keeps the result; while no child matches it
// returns null and each call searches again. The part list and the row height are valid only after
// this has succeeded.
Node* RowListNode::Template() {
    if (!template_) {
        const std::wstring name = templateName_.toStdWString();
        for (Node* child : children_) {
            if (child->Name() == name) {
                template_ = child;
                break;
            }
        }
        if (!template_) {
            return nullptr;
        }
        Node* root = template_.data();
        // At least 1, because RowAt and PaintNode divide by the row height.
        rowHeight_ = std::max(
            1, root->placement_.height ? *root->placement_.height : root->NaturalSize().height());
        parts_.clear();
        // The template and its descendants in pre-order: a part comes after its parent.
        std::vector<std::pair<Node*, int>> pending{{root, -1}};
        // Nodes beyond kMaxParts get no part number, so they are neither painted nor found by
        // name.
        while (!pending.empty() && static_cast<int>(parts_.size()) < kMaxParts) {
            const auto [node, parent] = pending.back();
            pending.pop_back();
            const int index = static_cast<int>(parts_.size());
            parts_.push_back(Part{node, parent, QRect()});
            // Pushed in reverse so that the first child is popped first. A root with children A
            // and B, where A holds C, becomes root, A, C, B with parents -1, 0, 1, 0.
            for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) {
                pending.emplace_back(*it, index);
            }
        }
        partsWidth_ = -1;
    }
    return template_.data();
}

// Lays the template out once per list width and keeps each part's rectangle relative to the row's
// top left corner. Whatever reads those rectangles must call this first; a partsWidth_ of -1
// matches no width and forces a new layout.
bool RowListNode::PrepareParts() {
    Node* root = Template();
    if (!root) {
        return false;
    }
    if (partsWidth_ == width()) {
        return true;
    }
    root->Place(QRect(0, 0, width(), rowHeight_));
    for (Part& part : parts_) {
        // mapTo adds up the offsets of all ancestors below the root, so nested parts end up in row
        // coordinates too.
        part.rect = part.node == root
                        ? QRect(0, 0, width(), rowHeight_)
                        : QRect(part.node->mapTo(root, QPoint(0, 0)), part.node->size());
    }
    partsWidth_ = width();
    return true;
}

void RowListNode::LayoutChildren() {
    // The template is never shown itself; its parts are laid out per row when painted.
    if (Node* root = Template()) {
        root->QWidget::hide();
    }
    partsWidth_ = -1;
}

// The first match in part order wins when names repeat. 0 is the row itself, so callers must test
// for a negative result, not for zero.
int RowListNode::PartIndex(const std::wstring& name) {
    if (!Template()) {
        return -1;
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (parts_[i].node->Name() == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Starts a row from the template's current state and uses up an id. Template() must have succeeded
// before, or the row gets no bits. With three parts of which the last is hidden, shown becomes
// binary 011.
RowListNode::Row RowListNode::NewRow() {
    Row row{nextId_++, 0, 0, {}, 0, {}};
    for (size_t i = 0; i < parts_.size(); ++i) {
        const Node* node = parts_[i].node;
        // The root's bit is set whatever the template's own state, since IsPartShown walks up to
        // it and a clear bit would hide the whole row.
        if (i == 0 || node->shown_) {
            row.shown |= Bit(static_cast<int>(i));
        }
        if (node->checked_) {
            row.checked |= Bit(static_cast<int>(i));
        }
    }
    return row;
}

int RowListNode::AddRow() {
    if (!Template()) {
        return 0;
    }
    // Ids grow with every row, so the rows stay in id order: lookups are binary searches.
    rows_.push_back(NewRow());
    return rows_.back().id;
}

// Adds copies of one new row under consecutive ids and returns the first. With nextId_ at 5 and a
// count of 3 the rows are 5, 6 and 7, and nextId_ becomes 8.
int RowListNode::AddRows(int count) {
    if (count <= 0 || !Template()) {
        return 0;
    }
    Row row = NewRow();
    // With a filler set, the rows are only marked here; FilledAt calls it for a row when that row
    // is first needed.
    row.pending = fill_ != nullptr;
    const int first = row.id;
    rows_.reserve(rows_.size() + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        row.id = first + i;
        rows_.push_back(row);
    }
    nextId_ = first + count;
    return first;
}

// The context is handed back as it is with every call, so it must stay valid while rows may still
// be pending.
void RowListNode::SetFiller(RowListFill fill, void* context) {
    fill_ = fill;
    fillContext_ = context;
}

void RowListNode::DeleteRow(int id) {
    const int at = IndexOf(id);
    if (at < 0) {
        return;
    }
    rows_.erase(rows_.begin() + at);
    // An id still remembered here would name a row that is gone; 0 stands for no row.
    for (int* remembered : {&hot_, &focus_, &pressedRow_, &eventRow_}) {
        if (*remembered == id) {
            *remembered = 0;
        }
    }
    update();
}

// Removes many rows in one pass; order, duplicates and unknown ids do not matter. For rows 1 to 5
// and ids 4, 2, 2 the walk starts at row 2, moves 3 and 5 forward and cuts off the last two
// places.
void RowListNode::DeleteRows(std::span<const int> ids) {
    if (ids.empty()) {
        return;
    }
    std::vector<int> doomed(ids.begin(), ids.end());
    std::sort(doomed.begin(), doomed.end());
    // The rows are in id order: one walk from the first doomed row, beside one over the
    // doomed ids, keeps the other rows.
    auto kept = std::lower_bound(rows_.begin(), rows_.end(), doomed.front(),
                                 [](const Row& row, int wanted) { return row.id < wanted; });
    auto next = doomed.begin();
    for (auto row = kept; row != rows_.end(); ++row) {
        while (next != doomed.end() && *next < row->id) {
            ++next;
        }
        if (next == doomed.end() || *next != row->id) {
            // While nothing has been dropped yet both point to the same row, and moving a row onto
            // itself could lose its texts.
            if (kept != row) {
                *kept = std::move(*row);
            }
            ++kept;
        }
    }
    // No id matched, so nothing changed and no repaint is needed.
    if (kept == rows_.end()) {
        return;
    }
    rows_.erase(kept, rows_.end());
    for (int* remembered : {&hot_, &focus_, &pressedRow_, &eventRow_}) {
        if (std::binary_search(doomed.begin(), doomed.end(), *remembered)) {
            *remembered = 0;
        }
    }
    update();
}

// nextId_ is left alone, so ids of deleted rows do not come back for new ones.
void RowListNode::DeleteAllRows() {
    rows_.clear();
    hot_ = focus_ = pressedRow_ = eventRow_ = 0;
    offset_ = 0;
    SyncScrollBars();
    update();
}

int RowListNode::RowIdAt(int index) const {
    return index >= 0 && index < RowCount() ? rows_[static_cast<size_t>(index)].id : 0;
}

// A binary search that holds only while rows_ is sorted by id; -1 for an unknown id, and for 0 as
// the "no row" value.
int RowListNode::IndexOf(int id) const {
    const auto found = std::lower_bound(rows_.begin(), rows_.end(), id,
                                        [](const Row& row, int wanted) { return row.id < wanted; });
    return found != rows_.end() && found->id == id ? static_cast<int>(found - rows_.begin()) : -1;
}

// Looking a row up also fills it when it is pending. The pointer ends with the next change to
// rows_, so keep the id across calls that may add or delete rows.
RowListNode::Row* RowListNode::FindRow(int id) {
    return FilledAt(IndexOf(id));
}

RowListNode::Row* RowListNode::FilledAt(int index) {
    if (index < 0 || index >= RowCount()) {
        return nullptr;
    }
    Row* row = &rows_[static_cast<size_t>(index)];
    if (row->pending) {
        // Cleared first: the filler sets the row's parts through the calls that find it.
        row->pending = false;
        const int id = row->id;
        if (fill_) {
            fill_(fillContext_, this, id);
        }
        // The filler may have added or deleted rows, which moves the storage or removes this very
        // row, so it is looked up again by id.
        const int still = IndexOf(id);
        row = still < 0 ? nullptr : &rows_[static_cast<size_t>(still)];
    }
    return row;
}

// Null means the row has no text of its own and shows the template's; a stored empty text is
// different and shows nothing.
const std::wstring* RowListNode::Row::TextOf(int part) const {
    for (const auto& [index, text] : texts) {
        if (index == part) {
            return &text;
        }
    }
    return nullptr;
}

// A null text is stored as an empty one, which covers the template's text instead of bringing it
// back. Nothing is repainted here.
bool RowListNode::SetPartText(int id, const std::wstring& part, const wchar_t* text) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    if (!row || index < 0) {
        return false;
    }
    const std::wstring value = text ? text : L"";
    for (auto& [part, stored] : row->texts) {
        if (part == index) {
            stored = value;
            return true;
        }
    }
    row->texts.emplace_back(index, value);
    row->texts.shrink_to_fit();
    return true;
}

// The pointer leads into the row's own text or the template's, so it is good only until that text
// changes or goes away.
const wchar_t* RowListNode::PartText(int id, const std::wstring& part) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    if (!row || index < 0) {
        return nullptr;
    }
    const std::wstring* text = row->TextOf(index);
    return text ? text->c_str() : parts_[static_cast<size_t>(index)].node->text_.c_str();
}

bool RowListNode::SetPartShown(int id, const std::wstring& part, bool shown) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    if (!row || index < 0) {
        return false;
    }
    row->shown = shown ? row->shown | Bit(index) : row->shown & ~Bit(index);
    return true;
}

// Reports the part's own bit only: a part inside a hidden parent still gives 1, although
// IsPartShown keeps it from being painted.
int RowListNode::PartShown(int id, const std::wstring& part) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    return row && index >= 0 && (row->shown & Bit(index)) ? 1 : 0;
}

bool RowListNode::SetPartCheck(int id, const std::wstring& part, bool check) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    if (!row || index < 0) {
        return false;
    }
    row->checked = check ? row->checked | Bit(index) : row->checked & ~Bit(index);
    return true;
}

int RowListNode::PartCheck(int id, const std::wstring& part) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    return row && index >= 0 && (row->checked & Bit(index)) ? 1 : 0;
}

bool RowListNode::SetPartDisabled(int id, const std::wstring& part, bool disabled) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    if (!row || index < 0) {
        return false;
    }
    row->disabled = disabled ? row->disabled | Bit(index) : row->disabled & ~Bit(index);
    return true;
}

int RowListNode::PartDisabled(int id, const std::wstring& part) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    return row && index >= 0 && (row->disabled & Bit(index)) ? 1 : 0;
}

const QImage* RowListNode::Row::ImageOf(int part) const {
    for (const auto& [index, image] : images) {
        if (index == part) {
            return &image;
        }
    }
    return nullptr;
}

// The old picture is dropped first, so a part has at most one per row, and a null image just
// removes it.
bool RowListNode::SetPartImage(int id, const std::wstring& part, QImage image) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    if (!row || index < 0) {
        return false;
    }
    std::erase_if(row->images, [index](const auto& entry) { return entry.first == index; });
    if (!image.isNull()) {
        row->images.emplace_back(index, std::move(image));
    }
    return true;
}

bool RowListNode::HasPartImage(int id, const std::wstring& part) {
    Row* row = FindRow(id);
    const int index = PartIndex(part);
    return row && index >= 0 && row->ImageOf(index);
}

// A part is visible only when its own bit and those of all its ancestors are set; the walk ends at
// the root, whose parent is -1.
bool RowListNode::IsPartShown(const Row& row, int part) const {
    for (int p = part; p >= 0; p = parts_[static_cast<size_t>(p)].parent) {
        if (!(row.shown & Bit(p))) {
            return false;
        }
    }
    return true;
}

// In the list's coordinates, and possibly outside the view: index 3 with 20 pixel rows and an
// offset of 50 starts at 60 - 50 = 10. An unknown id gives an empty rectangle.
QRect RowListNode::RowRect(int id) const {
    const int index = IndexOf(id);
    return index < 0 ? QRect() : QRect(0, index * rowHeight_ - offset_, width(), rowHeight_);
}

// Relative to the row's top left corner, the same for every row; add RowRect's position to place
// it in the list.
QRect RowListNode::PartRect(const std::wstring& part) {
    const int index = PartIndex(part);
    return index >= 0 && PrepareParts() ? parts_[static_cast<size_t>(index)].rect : QRect();
}

// Ten rows of 20 in a list 150 high leave 50 pixels to scroll; 0 when all rows fit.
int RowListNode::ScrollRange() const {
    return std::max(0, RowCount() * rowHeight_ - height());
}

void RowListNode::ScrollTo(int position) {
    const int clamped = std::clamp(position, 0, ScrollRange());
    if (clamped != offset_) {
        // Stored before the bars are told, so that a bar asking for the position gets the new one.
        offset_ = clamped;
        update();
        SyncScrollBars();
    }
}

void RowListNode::AddScrollBar(ScrollBarNode* bar) {
    // Entries that have become null are dropped before the search, and a bar already in the list
    // is not added twice.
    bars_.erase(std::remove(bars_.begin(), bars_.end(), nullptr), bars_.end());
    if (std::find(bars_.begin(), bars_.end(), bar) == bars_.end()) {
        bars_.emplace_back(bar);
    }
}

void RowListNode::SyncScrollBars() {
    for (const auto& bar : bars_) {
        if (bar) {
            bar->TargetChanged();
        }
    }
}

// Brings the offset back into range after rows or height changed: at offset 50, going from ten to
// eight rows of 20 in a height of 150 leaves a range of 10, so the offset becomes 10. Unlike
// ScrollTo it tells the bars even when the offset stays, as the range may have changed.
void RowListNode::DoRelayoutItems() {
    const int clamped = std::clamp(offset_, 0, ScrollRange());
    offset_ = clamped;
    SyncScrollBars();
    update();
}

// A row above the view is brought to the top edge, one below it to the bottom edge. In a view 100
// high at offset 0, index 6 with 20 pixel rows ends at 140, so the list scrolls to 40.
void RowListNode::EnsureVisible(int id) {
    const int index = IndexOf(id);
    if (index < 0) {
        return;
    }
    const int top = index * rowHeight_;
    if (top < offset_) {
        ScrollTo(top);
    } else if (top + rowHeight_ > offset_ + height()) {
        ScrollTo(top + rowHeight_ - height());
    }
}

// The id is not checked; 0 or an unknown id leaves no row in the focus look.
void RowListNode::SetFocusRow(int id) {
    if (focus_ != id) {
        focus_ = id;
        update();
    }
}

const wchar_t* RowListNode::EventPart() {
    // Part 0 is the row itself and gives an empty name. The upper bound covers a part list rebuilt
    // since the event.
    return eventPart_ > 0 && eventPart_ < static_cast<int>(parts_.size())
               ? parts_[static_cast<size_t>(eventPart_)].node->name_.c_str()
               : L"";
}

int RowListNode::RowAt(const QPoint& point) const {
    // Points outside must be stopped here: integer division rounds toward zero, so at offset 0 a y
    // of -5 would land on the first row. The space below the last row gives 0 through RowIdAt.
    if (!rect().contains(point)) {
        return 0;
    }
    return RowIdAt((point.y() + offset_) / rowHeight_);
}

// The last match wins: parents come before their children in parts_, so a nested part beats the
// one around it. Callers run PrepareParts first, since the rectangles are read as they are.
int RowListNode::PartAt(const Row& row, const QPoint& inRow) const {
    int found = 0;
    for (size_t i = 1; i < parts_.size(); ++i) {
        if (parts_[i].rect.contains(inRow) && IsPartShown(row, static_cast<int>(i))) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

void RowListNode::PaintNode(QPainter& painter) {
    const Binding* binding = binding_.data();
    if (!binding) {
        return;
    }
    const Skin& skin = binding->GetSkin();
    PaintLook(painter, skin, rect(), CurrentLook(), QString());
    if (rows_.empty() || !PrepareParts()) {
        return;
    }
    const bool disabled = IsEffectivelyDisabled();
    // With 20 pixel rows, an offset of 50 and a height of 100 this runs from index 2 to 7,
    // including the rows cut by the edges. The end may lie past the last row, where FilledAt
    // returns null and stops the loop.
    const int first = std::max(0, offset_ / rowHeight_);
    const int last = (offset_ + height()) / rowHeight_;
    for (int index = first; index <= last; ++index) {
        // Pending rows are filled while painting, so the filler is asked only for rows that come
        // into view. The pointer is fetched anew for each row because a filler may change rows_.
        const Row* filled = FilledAt(index);
        if (!filled) {
            break;
        }
        const Row& row = *filled;
        const int top = index * rowHeight_ - offset_;
        const bool hotRow = row.id == hot_ || row.id == focus_;
        const QPoint inRow = hotPoint_ - QPoint(0, top);
        for (size_t i = 0; i < parts_.size(); ++i) {
            const int part = static_cast<int>(i);
            if (!IsPartShown(row, part)) {
                continue;
            }
            const Node* node = parts_[i].node;
            // The focus row shares the hover look, but only for its root; the other parts light up
            // only in the row under the pointer, and only where the pointer is.
            const bool hover =
                hotRow && (i == 0 || (row.id == hot_ && parts_[i].rect.contains(inRow)));
            const NodeState state{(row.checked & Bit(part)) != 0, hover, false,
                                  disabled || (row.disabled & Bit(part)) != 0};
            const Look look = skin.Resolve(QString::fromStdWString(node->styleName_), state);
            const std::wstring* own = row.TextOf(part);
            const std::wstring& text = own ? *own : node->text_;
            PaintLook(painter, skin, parts_[i].rect.translated(0, top), look,
                      QString::fromStdWString(text),
                      TextOptions{node->wrap_, node->DefaultTextAlign()});
            if (const QImage* image = row.ImageOf(part)) {
                painter.save();
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(parts_[i].rect.translated(0, top), *image);
                painter.restore();
            }
        }
    }
}

// Works out the part from hotPoint_, which the caller must have updated. The event is raised only
// when the row or the part changes, and not when the pointer leaves for no row.
void RowListNode::SetHot(int id) {
    int part = 0;
    if (Row* row = id ? FindRow(id) : nullptr; row && PrepareParts()) {
        part = PartAt(*row, hotPoint_ - QPoint(0, IndexOf(id) * rowHeight_ - offset_));
    }
    if (id == hot_ && part == hotPart_) {
        return;
    }
    // Stored before the event is raised, so that a handler asking for the hot row or part gets the
    // new one.
    hot_ = id;
    hotPart_ = part;
    update();
    if (id) {
        Raise(PLUGIN_EVENT_ITEM_HOVER, id, part);
    }
}

const wchar_t* RowListNode::HotPart() {
    return hot_ && hotPart_ > 0 && hotPart_ < static_cast<int>(parts_.size())
               ? parts_[static_cast<size_t>(hotPart_)].node->name_.c_str()
               : L"";
}

void RowListNode::mousePressEvent(QMouseEvent* event) {
    Node::mousePressEvent(event);
    // Kept for the release, which counts as a left click only on the same row.
    pressedRow_ = RowAt(event->position().toPoint());
}

void RowListNode::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    pressed_ = false;
    const QPoint at = event->position().toPoint();
    const int id = RowAt(at);
    const int pressed = pressedRow_;
    // Cleared ahead of the early returns below, so that a release that leads to no click leaves no
    // old press behind.
    pressedRow_ = 0;
    Row* row = FindRow(id);
    if (!row || !GetBinding() || removed_ || IsEffectivelyDisabled() || !PrepareParts()) {
        return;
    }
    const int part = PartAt(*row, at - QPoint(0, IndexOf(id) * rowHeight_ - offset_));
    // Set before any event goes out, as the handler may ask for the row and part while it runs.
    eventRow_ = id;
    eventPart_ = part;
    // A right click is reported for the row under the release, wherever the press was.
    if (event->button() == Qt::RightButton) {
        Raise(PLUGIN_EVENT_ROW_CLICK, id, part);
        return;
    }
    if (event->button() != Qt::LeftButton || id != pressed) {
        return;
    }
    // The window handles the event before Raise returns and may delete this list or the row. The
    // guarded pointer shows the first, and the new lookup the second.
    QPointer<RowListNode> self(this);
    Raise(PLUGIN_EVENT_ITEM_CLICK, id, part);
    // A check box of the row toggles after the list was told, as a check box node does.
    Row* still = self ? FindRow(id) : nullptr;
    if (still && part > 0 &&
        parts_[static_cast<size_t>(part)].node->kind_ == QLatin1String("checkbox")) {
        still->checked ^= Bit(part);
        update();
    }
}

void RowListNode::mouseMoveEvent(QMouseEvent* event) {
    Node::mouseMoveEvent(event);
    hotPoint_ = event->position().toPoint();
    SetHot(RowAt(hotPoint_));
    // Painting tests every part against hotPoint_, while SetHot repaints only when the innermost
    // part changes, so nested parts need this repaint too.
    update();
}

void RowListNode::leaveEvent(QEvent* event) {
    PlainNode::leaveEvent(event);
    SetHot(0);
}

void RowListNode::wheelEvent(QWheelEvent* event) {
    if (ScrollRange() == 0) {
        // With nothing to scroll the event is left to the parent widget.
        event->ignore();
        return;
    }
    event->accept();
    // Qt gives 120 for one notch, positive away from the user. A notch toward the user with 20
    // pixel rows moves the target 3 * 20 = 60 pixels down.
    const int target = offset_ - event->angleDelta().y() / 120 * kWheelRows * rowHeight_;
    // The bar reports the move, so that the window hears of wheel scrolling too.
    for (const auto& bar : bars_) {
        if (bar) {
            bar->ScrollTo(target);
            // Only the first live bar takes the move; going on would scroll the list more than
            // once per event.
            return;
        }
    }
    ScrollTo(target);
}

void RowListNode::resizeEvent(QResizeEvent* event) {
    PlainNode::resizeEvent(event);
    // The parts depend on the width, so they are measured again at the next use; the scroll range
    // depends on the height and is brought up to date at once.
    partsWidth_ = -1;
    DoRelayoutItems();
}

}  // namespace qorvel
