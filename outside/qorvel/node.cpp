/*
 * Implements the node tree of a skinned plugin window: each node is a Qt widget that the engine
 * also sees as an IPlugin. Build turns a NodeSpec into nodes linked by parent_ and children_, and
 * a later layout pass turns each node's placement_ into geometry, parent before child. Mouse
 * handlers update the hover and pressed flags that choose the look, then report events through the
 * binding. Setters called by the engine change the stored state and ask for the smallest layout
 * pass that covers it. Event code can destroy the node or its binding, so both are checked again
 * after calls out.
 */
#include "outside/qorvel/node.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <unordered_set>

#include "outside/qorvel/binding.h"
#include "outside/qorvel/engine_call.h"
#include "outside/qorvel/node_kinds.h"
#include "outside/qorvel/painter.h"
#include "platform/ui/qt_text.h"

namespace qorvel {

namespace {

// Holds the IPlugin addresses of the existing nodes, so a pointer from outside can be looked up by
// value without being dereferenced. As a function-local static it is built on first use, whatever
// the initialisation order of other globals.
std::unordered_set<const IPlugin*>& LiveNodes() {
    static std::unordered_set<const IPlugin*> nodes;
    return nodes;
}

// Returns no value for a missing or non-numeric attribute, so the layout can tell "not given" from
// an explicit 0.
std::optional<int> IntAttribute(const NodeSpec& description, const char* name) {
    const QString text = description.Attribute(QString::fromLatin1(name));
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The fallback applies only to an absent or empty attribute. Any other text than "1" or "true" is
// false, so visible="yes" hides a node although the fallback for visible is true.
bool FlagAttribute(const NodeSpec& description, const char* name, bool fallback) {
    const QString text = description.Attribute(QString::fromLatin1(name));
    return text.isEmpty() ? fallback : text == QLatin1String("1") || text == QLatin1String("true");
}

// Size along one axis: a number, "auto" (follows the text) or "*" (a share of a flow).
void SizeAttribute(const NodeSpec& description, const char* name, std::optional<int>& size,
                   bool& automatic, bool& share) {
    // At most one of the three outputs is written, and text that matches no form leaves them all
    // as they were. PlaceAxis then treats the axis as stretched between its margins.
    const QString text = description.Attribute(QString::fromLatin1(name));
    if (text == QLatin1String("auto")) {
        automatic = true;
    } else if (text == QLatin1String("*")) {
        share = true;
    } else if (!text.isEmpty()) {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok) {
            size = value;
        }
    }
}

// Places one axis of a child in an area of the given length.
std::pair<int, int> PlaceAxis(const std::optional<int>& start, const std::optional<int>& end,
                              const std::optional<int>& size, bool centre, int natural,
                              bool automatic, int length) {
    // A negative start counts from the far edge of the area.
    const std::optional<int> from =
        start && *start < 0 ? std::optional<int>(length + *start) : start;
    // An explicit size wins over an automatic one. With neither, the child fills what its margins
    // leave: start 10 and end 20 in a length of 200 give an extent of 170.
    int extent;
    if (size) {
        extent = *size;
    } else if (automatic) {
        extent = natural;
    } else {
        extent = length - from.value_or(0) - end.value_or(0);
    }
    // Margins wider than the area, or the -1 of an invalid natural size, would give a negative
    // extent, so it stops at 0.
    extent = std::max(0, extent);
    int position;
    // Centring beats both anchors, and start beats end. In a length of 200 with size 50, centring
    // gives 75, start -30 gives 170, and end 10 alone gives 200 - 10 - 50 = 140.
    if (centre) {
        position = (length - extent) / 2;
    } else if (from) {
        position = *from;
    } else if (end) {
        position = length - *end - extent;
    } else {
        position = 0;
    }
    return {position, extent};
}

}  // namespace

// Compares addresses only, so it accepts null and pointers to nodes already destroyed.
bool IsLiveNode(const IPlugin* node) {
    return node && LiveNodes().count(node) != 0;
}

Node* AsLiveNode(IPlugin* node) {
    // The lookup must come before the cast and the IsRemoved call, because a stale pointer may not
    // be dereferenced. The downcast holds because only Node's constructor adds entries to the set.
    if (!IsLiveNode(node)) {
        return nullptr;
    }
    auto* live = static_cast<Node*>(node);
    // A removed node stays in memory until its deferred deletion runs, but callers already get
    // null for it.
    return live->IsRemoved() ? nullptr : live;
}

Node::Node(Binding* binding, QWidget* parentWidget) : QWidget(parentWidget), binding_(binding) {
    // Without tracking, Qt sends move events only while a button is down, and mouseMoveEvent could
    // not follow a plain hover.
    setMouseTracking(true);
    // Qt never gives a node keyboard focus by click or tab; mousePressEvent tells the binding
    // which node has focus instead.
    setFocusPolicy(Qt::NoFocus);
    // The cast matters: Node also derives from QWidget, so its IPlugin address can differ from
    // this. Insert, erase and lookup must all use the IPlugin address.
    LiveNodes().insert(static_cast<IPlugin*>(this));
}

Node::~Node() {
    LiveNodes().erase(static_cast<IPlugin*>(this));
}

// Gives the binding only while it exists and reports Alive, which is what event code needs.
// Painting and measuring read binding_ directly, so they go on working with a binding that still
// exists but is no longer Alive.
Binding* Node::GetBinding() const {
    Binding* binding = binding_.data();
    return binding && binding->Alive() ? binding : nullptr;
}

// Builds depth first, in the order of the description, which also becomes the order of children_.
// It sets no geometry; that waits for a layout pass.
Node* Node::Build(const NodeSpec& description, Binding* binding, Node* parent,
                  QWidget* parentWidget) {
    Node* node = NewNodeOfKind(description.kind, binding, parentWidget);
    if (!node) {
        return nullptr;
    }
    node->kind_ = description.kind;
    node->parent_ = parent;
    if (parent) {
        parent->children_.push_back(node);
    }
    node->Configure(description);
    for (const NodeSpec& child : description.children) {
        // The child gets this node both as tree parent and as Qt parent, so the two hierarchies
        // match. A null result from any depth travels up and makes the outermost Build return
        // null.
        if (!Build(child, binding, node, node)) {
            return nullptr;
        }
    }
    // Runs after the children exist, since Qt does not show a child widget on its own when it
    // joins a parent that is already visible.
    node->QWidget::setVisible(node->shown_);
    return node;
}

void Node::Configure(const NodeSpec& description) {
    name_ = description.Attribute(QStringLiteral("name")).toStdWString();
    styleName_ = description.Attribute(QStringLiteral("style")).toStdWString();
    text_ = description.Attribute(QStringLiteral("text")).toStdWString();
    shown_ = FlagAttribute(description, "visible", true);
    disabled_ = FlagAttribute(description, "disabled", false);
    checked_ = FlagAttribute(description, "checked", false);
    wrap_ = FlagAttribute(description, "wrap", false);
    if (description.Attribute(QStringLiteral("mouse")) == QLatin1String("none")) {
        // Qt applies this attribute to the whole subtree, so pointer events pass through the node
        // and its children to whatever lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    placement_.x = IntAttribute(description, "x");
    placement_.y = IntAttribute(description, "y");
    placement_.right = IntAttribute(description, "right");
    placement_.bottom = IntAttribute(description, "bottom");
    placement_.hcenter = FlagAttribute(description, "hcenter", false);
    placement_.vcenter = FlagAttribute(description, "vcenter", false);
    SizeAttribute(description, "width", placement_.width, placement_.autoWidth,
                  placement_.shareWidth);
    SizeAttribute(description, "height", placement_.height, placement_.autoHeight,
                  placement_.shareHeight);
    // SizeAttribute ignores "children" because it is neither a keyword nor a number. Setting
    // autoHeight as well makes PlaceAxis ask for the natural height, and childrenHeight makes
    // NaturalSize work it out from the children.
    if (description.Attribute(QStringLiteral("height")) == QLatin1String("children")) {
        placement_.childrenHeight = placement_.autoHeight = true;
    }
    holder_ = FlagAttribute(description, "holder", false);
    const QString flow = description.Attribute(QStringLiteral("flow"));
    flow_ = flow == QLatin1String("h")   ? Flow::Horizontal
            : flow == QLatin1String("v") ? Flow::Vertical
                                         : Flow::None;
    spacing_ = IntAttribute(description, "spacing").value_or(0);
    flowAlign_ = description.Attribute(QStringLiteral("flow-align"));
    const QStringList padding =
        description.Attribute(QStringLiteral("padding")).split(QLatin1Char(','));
    // Four numbers are left, top, right and bottom; a single one serves all sides. Other counts
    // leave the padding unchanged. Splitting an empty string yields one empty part, hence the
    // isEmpty test below.
    if (padding.size() == 4) {
        padding_ = QMargins(padding[0].toInt(), padding[1].toInt(), padding[2].toInt(),
                            padding[3].toInt());
    } else if (padding.size() == 1 && !padding[0].isEmpty()) {
        const int all = padding[0].toInt();
        padding_ = QMargins(all, all, all, all);
    }
}

// Copies what describes the node, not what happens to it: name, selection, hover, press state,
// picture and user data are left out. A new descriptive field must be added here, or clones lose
// it.
void Node::CopyCommonState(Node& clone) const {
    clone.kind_ = kind_;
    clone.styleName_ = styleName_;
    clone.text_ = text_;
    clone.placement_ = placement_;
    clone.flow_ = flow_;
    clone.spacing_ = spacing_;
    clone.padding_ = padding_;
    clone.flowAlign_ = flowAlign_;
    clone.shown_ = shown_;
    clone.disabled_ = disabled_;
    clone.checked_ = checked_;
    clone.wrap_ = wrap_;
    clone.holder_ = holder_;
    clone.setAttribute(Qt::WA_TransparentForMouseEvents,
                       testAttribute(Qt::WA_TransparentForMouseEvents));
}

// Copies the subtree and places the copy after a given sibling. Kind-specific state goes through
// CopyKindState, and the caller must run a layout, since no geometry is set here.
Node* Node::CloneInto(Node* parent, Node* after, const std::wstring& suffix) const {
    Node* copy = NewSameKind(binding_.data(), parent);
    CopyCommonState(*copy);
    CopyKindState(*copy);
    // The suffix keeps the copy's names apart from the originals: "icon" with suffix "_3" becomes
    // "icon_3". An unnamed node stays unnamed, so it does not become findable by the suffix alone.
    copy->name_ = name_.empty() ? name_ : name_ + suffix;
    copy->clone_ = true;
    parent->InsertChild(copy, after);
    for (const Node* child : children_) {
        if (!child->removed_) {
            // Passing the last child so far as the predecessor appends each copy, which keeps the
            // original order.
            child->CloneInto(copy, copy->children_.empty() ? nullptr : copy->children_.back(),
                             suffix);
        }
    }
    copy->QWidget::setVisible(copy->shown_);
    return copy;
}

void Node::InsertChild(Node* child, Node* after) {
    child->parent_ = this;
    // A null or unknown predecessor appends the child, so in a non-empty list a child cannot be
    // inserted first.
    auto position = std::find(children_.begin(), children_.end(), after);
    position = position == children_.end() ? children_.end() : position + 1;
    const auto inserted = children_.insert(position, child);
    // Paint in tree order: below the next sibling, if any.
    const auto next = inserted + 1;
    if (next != children_.end()) {
        child->stackUnder(*next);
    } else {
        child->raise();
    }
}

// Searches depth first and leaves out the node itself. When a name occurs twice, a match deep
// inside the first child comes before the second child.
Node* Node::FindDescendant(const std::wstring& name) {
    for (Node* child : children_) {
        if (child->removed_) {
            continue;
        }
        if (child->name_ == name) {
            return child;
        }
        if (Node* found = child->FindDescendant(name)) {
            return found;
        }
    }
    return nullptr;
}

void Node::Remove() {
    if (removed_) {
        return;
    }
    // Set before anything else, so a repeated call returns at once and AsLiveNode refuses the node
    // while the rest of the removal runs.
    removed_ = true;
    for (Node* child : children_) {
        child->Remove();
    }
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        // The node has left the list by now, so a flow closes the gap it leaves.
        parent_->LayoutChildren();
        parent_->update();
    }
    QWidget::setVisible(false);
    // Deletion waits for the event loop, because the call may come from one of this node's own
    // event handlers, which still has to return through the object.
    deleteLater();
}

// shown_ records the wish separately from Qt's visibility, which is also false when an ancestor is
// hidden. Flows and NaturalSize count shown_ children only, so the parent needs a new layout.
void Node::Show(bool shown) {
    shown_ = shown;
    QWidget::setVisible(shown);
    RelayoutParent();
}

// A node is disabled when it or any ancestor is. The flag is never pushed down to children, so
// enabling a parent again restores each child's own setting.
bool Node::IsEffectivelyDisabled() const {
    for (const Node* node = this; node; node = node->parent_) {
        if (node->disabled_) {
            return true;
        }
    }
    return false;
}

NodeState Node::State() const {
    // Selection and checking share one visual state. A node pressed and then left by the pointer
    // stops looking pressed, but pressed_ stays set, so coming back shows it pressed again.
    return NodeState{checked_ || selected_, hover_, pressed_ && hover_, IsEffectivelyDisabled()};
}

Look Node::CurrentLook() const {
    const Binding* binding = binding_.data();
    return binding ? binding->GetSkin().Resolve(QString::fromStdWString(styleName_), State())
                   : Look();
}

// Measures the text in the current look, so the size can depend on style and state. Without a
// binding the result is an invalid size of -1 by -1.
QSize Node::NaturalSize() const {
    const Binding* binding = binding_.data();
    if (!binding) {
        return QSize();
    }
    const QSize text =
        MeasureText(binding->GetSkin(), CurrentLook(), QString::fromStdWString(text_));
    if (!placement_.childrenHeight) {
        return text;
    }
    // A vertical flow stacks its shown children; other nodes reach to their lowest child.
    int stacked = 0;
    int lowest = 0;
    int shown = 0;
    for (const Node* child : children_) {
        if (child->shown_ && !child->removed_) {
            // An explicit height is taken as it is; otherwise the child is measured, which
            // recurses when its own height comes from its children.
            const int height = child->placement_.height ? *child->placement_.height
                                                        : child->NaturalSize().height();
            stacked += height;
            lowest = std::max(lowest, child->placement_.y.value_or(0) + height);
            ++shown;
        }
    }
    // Three shown children of height 20 with spacing 5 stack to 60 + 10 = 70, and paddings of 4
    // above and below make 78. The max keeps an empty flow from adding a negative gap.
    const int content =
        flow_ == Flow::Vertical ? stacked + spacing_ * std::max(0, shown - 1) : lowest;
    return QSize(text.width(), padding_.top() + content + padding_.bottom());
}

QRect Node::ChildArea() const {
    return rect().marginsRemoved(padding_);
}

// Gives a rectangle in this node's widget coordinates, with offsets counted from the padded area.
// Text is measured only when an axis is automatic.
QRect Node::PlaceInArea(const Node& child, const QRect& area) const {
    const Placement& p = child.placement_;
    const QSize natural = (p.autoWidth || p.autoHeight) ? child.NaturalSize() : QSize();
    const auto [x, width] =
        PlaceAxis(p.x, p.right, p.width, p.hcenter, natural.width(), p.autoWidth, area.width());
    const auto [y, height] = PlaceAxis(p.y, p.bottom, p.height, p.vcenter, natural.height(),
                                       p.autoHeight, area.height());
    return QRect(area.left() + x, area.top() + y, width, height);
}

void Node::LayoutChildren() {
    const QRect area = ChildArea();
    if (flow_ != Flow::None) {
        LayoutFlow(area);
        return;
    }
    // Hidden children are placed here too, since without a flow they take no room from their
    // siblings.
    for (Node* child : children_) {
        child->Place(PlaceInArea(*child, area));
    }
}

// Lays the shown children out in a row or column in two passes: the first adds up the fixed sizes
// and counts the shares, the second hands out the rest and places them.
void Node::LayoutFlow(const QRect& area) {
    const bool horizontal = flow_ == Flow::Horizontal;
    std::vector<Node*> placed;
    std::vector<int> sizes;
    int fixed = 0;
    int shares = 0;
    for (Node* child : children_) {
        if (!child->shown_) {
            continue;
        }
        const Placement& p = child->placement_;
        const bool share = horizontal ? p.shareWidth : p.shareHeight;
        const std::optional<int> given = horizontal ? p.width : p.height;
        int size = 0;
        // Share is tested before a given size, so a setter that fixes a size must also clear the
        // share flag or the flow would ignore the new size.
        if (share) {
            ++shares;
        } else if (given) {
            size = *given;
        } else {
            const QSize natural = child->NaturalSize();
            size = horizontal ? natural.width() : natural.height();
        }
        placed.push_back(child);
        sizes.push_back(size);
        fixed += size;
    }
    const int length = horizontal ? area.width() : area.height();
    const int gaps = placed.empty() ? 0 : spacing_ * static_cast<int>(placed.size() - 1);
    // In a length of 300 with spacing 10, a fixed child of 80 and two shares, each share gets (300
    // - 80 - 20) / 2 = 100. The division rounds down, so a few pixels may stay unused, and a full
    // flow gives shares 0.
    const int shareSize = shares ? std::max(0, (length - fixed - gaps) / shares) : 0;
    const int total = fixed + gaps + shareSize * shares;
    // A total of 200 in a length of 300 starts at 50 when centred and at 100 for "end". If the
    // content is longer than the area, the start turns negative and the content runs out over the
    // leading edge.
    int cursor = flowAlign_ == QLatin1String("center") ? (length - total) / 2
                 : flowAlign_ == QLatin1String("end")  ? length - total
                                                       : 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        Node* child = placed[i];
        const bool share =
            horizontal ? child->placement_.shareWidth : child->placement_.shareHeight;
        const int size = share ? shareSize : sizes[i];
        // Only the cross axis of this result is kept; the main axis is overwritten below.
        QRect rect = PlaceInArea(*child, area);
        if (horizontal) {
            // setLeft holds the right edge and so changes the width, which is why setWidth has to
            // follow it. The same goes for setTop and setHeight.
            rect.setLeft(area.left() + cursor);
            rect.setWidth(size);
        } else {
            rect.setTop(area.top() + cursor);
            rect.setHeight(size);
        }
        child->Place(rect);
        cursor += size + spacing_;
    }
}

void Node::Place(const QRect& rect) {
    if (geometry() != rect) {
        setGeometry(rect);
    }
    // Runs even when the geometry is unchanged, because the children's texts, visibility or
    // placements may have changed.
    LayoutChildren();
}

// Picks the smallest pass that covers a change in this node. In a flow or an item list one child
// can move its siblings, so all are laid out; elsewhere only this node is placed. A root has no
// area to be placed in and just lays out its children.
void Node::RelayoutParent() {
    if (!parent_) {
        LayoutChildren();
        update();
        return;
    }
    if (parent_->flow_ != Flow::None || dynamic_cast<ItemListNode*>(parent_)) {
        parent_->LayoutChildren();
    } else {
        Place(parent_->PlaceInArea(*this, parent_->ChildArea()));
    }
    parent_->update();
}

// Yields 0 when the node is removed or the binding is not alive, so callers need no check of their
// own. The handler behind it may destroy this node, so use no members afterwards without a
// QPointer.
LRESULT Node::Raise(int code, int value1, int value2) {
    Binding* binding = GetBinding();
    if (!binding || removed_) {
        return 0;
    }
    return binding->Raise(this, code, value1, value2);
}

// Walks up from the parent to the nearest item list, so a list is never reported as its own item.
// For an icon in sub-item S, inside a holder in row R, the item is S; without the holder it is R.
// When no list is found, the item argument is left untouched.
ItemListNode* Node::EnclosingItemList(Node** item) {
    // The item is the innermost one: a sub-item in an item holder, else the list's own.
    Node* inner = this;
    Node* found = nullptr;
    for (Node* outer = parent_; outer; inner = outer, outer = outer->parent_) {
        if (outer->holder_ && !found) {
            found = inner;
        }
        if (auto* list = dynamic_cast<ItemListNode*>(outer)) {
            *item = found ? found : inner;
            return list;
        }
    }
    return nullptr;
}

// Finds the first holder below this node, depth first; the node's own holder_ flag is not
// considered.
Node* Node::FindItemHolder() {
    for (Node* child : children_) {
        if (child->removed_) {
            continue;
        }
        if (child->holder_) {
            return child;
        }
        if (Node* holder = child->FindItemHolder()) {
            return holder;
        }
    }
    return nullptr;
}

void Node::SetSelected(bool selected) {
    if (selected_ != selected) {
        selected_ = selected;
        update();
    }
}

void Node::SetChecked(bool checked) {
    if (checked_ != checked) {
        checked_ = checked;
        update();
    }
}

void Node::DoSetCheck(bool check) {
    SetChecked(check);
}

void Node::PaintNode(QPainter& painter) {
    const Binding* binding = binding_.data();
    if (!binding) {
        return;
    }
    PaintLook(painter, binding->GetSkin(), rect(), CurrentLook(), QString::fromStdWString(text_),
              TextOptions{wrap_, DefaultTextAlign()});
}

void Node::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintNode(painter);
    // The picture is drawn over the look and text, stretched to the whole node without keeping its
    // proportions. Its size plays no part in layout.
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), picture_);
    }
}

void Node::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void Node::mousePressEvent(QMouseEvent* event) {
    // Accepted even when nothing is done, so a press on a disabled node does not travel on to the
    // parent.
    event->accept();
    Binding* binding = GetBinding();
    if (!binding || removed_ || IsEffectivelyDisabled()) {
        return;
    }
    // Any button moves the focus, but only the left one arms a click.
    binding->SetFocusNode(this);
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
    }
}

void Node::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The press is taken and cleared before any early return; otherwise a release outside the node
    // would leave it armed for a later one.
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    if (!GetBinding() || removed_ || IsEffectivelyDisabled() ||
        !rect().contains(event->position().toPoint())) {
        return;
    }
    if (event->button() == Qt::LeftButton && wasPressed) {
        QPointer<Node> self(this);
        Node* item = nullptr;
        if (ItemListNode* list = EnclosingItemList(&item)) {
            // The list hears of the click before the node does. Its handler may destroy this node,
            // so self must be tested before the member call to GetBinding.
            list->ItemClicked(item);
        }
        if (self && !self->removed_ && GetBinding()) {
            OnClick();
        }
    } else if (event->button() == Qt::RightButton) {
        Raise(PLUGIN_EVENT_RCLICK);
    }
}

void Node::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (!GetBinding() || removed_ || IsEffectivelyDisabled() || event->button() != Qt::LeftButton) {
        return;
    }
    // The release that follows completes a second click.
    pressed_ = true;
    // The last step on purpose: the handler may destroy the node, and nothing here touches a
    // member after it.
    Raise(PLUGIN_EVENT_DBLCLICK);
}

void Node::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // Set before the checks, so the flag stays correct for a disabled node and the hover look is
    // right once it is enabled.
    hover_ = true;
    update();
    Binding* binding = GetBinding();
    if (!binding || removed_ || IsEffectivelyDisabled()) {
        return;
    }
    // Both the list call and the event can destroy the node or end the binding, so each is looked
    // up anew before the next step.
    QPointer<Node> self(this);
    Node* item = nullptr;
    if (ItemListNode* list = EnclosingItemList(&item)) {
        list->ItemEntered(item);
    }
    if (self && GetBinding()) {
        Raise(PLUGIN_EVENT_MOUSE_ENTER);
    }
    if (Binding* still = self ? GetBinding() : nullptr) {
        still->StartHover(this);
    }
}

void Node::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hover_ = false;
    update();
    Binding* binding = GetBinding();
    if (!binding || removed_) {
        return;
    }
    // Comes before the disabled test, so hovering also ends for a node that was disabled under the
    // pointer.
    binding->StopHover(this);
    if (!IsEffectivelyDisabled()) {
        Raise(PLUGIN_EVENT_MOUSE_LEAVE);
    }
}

void Node::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (Binding* binding = GetBinding(); binding && hover_ && !IsEffectivelyDisabled()) {
        // Called on each move over an enabled node, not just on entry.
        binding->StartHover(this);
    }
}

void Node::wheelEvent(QWheelEvent* event) {
    // An ignored wheel event goes on to the parent widget, so an ancestor that scrolls can handle
    // it.
    event->ignore();
}

// IPlugin.

const wchar_t* Node::GetName() {
    return Guarded("GetName", static_cast<const wchar_t*>(nullptr), [&] { return name_.c_str(); });
}

const wchar_t* Node::GetStyle() {
    return Guarded("GetStyle", static_cast<const wchar_t*>(nullptr),
                   [&] { return styleName_.c_str(); });
}

BOOL Node::GetRect(RECT* rect) {
    return Guarded("GetRect", FALSE, [&]() -> BOOL {
        if (!rect) {
            return FALSE;
        }
        const Binding* binding = binding_.data();
        QWidget* window = binding ? binding->WindowWidget() : nullptr;
        // mapTo needs a true ancestor, hence the test; otherwise the position is relative to the
        // parent. Right and bottom are exclusive: left 10 and width 50 give right 60.
        const QPoint origin = window && window->isAncestorOf(this) ? mapTo(window, QPoint(0, 0))
                                                                   : geometry().topLeft();
        *rect = RECT{origin.x(), origin.y(), origin.x() + width(), origin.y() + height()};
        return TRUE;
    });
}

// Relative to the parent widget, unlike GetRect, which uses window coordinates where it can.
int Node::GetLeft() {
    return Guarded("GetLeft", 0, [&] { return geometry().x(); });
}

int Node::GetTop() {
    return Guarded("GetTop", 0, [&] { return geometry().y(); });
}

int Node::GetWidth() {
    return Guarded("GetWidth", 0, [&] { return width(); });
}

int Node::GetHeight() {
    return Guarded("GetHeight", 0, [&] { return height(); });
}

IPlugin* Node::GetFirstChild() {
    return Guarded("GetFirstChild", static_cast<IPlugin*>(nullptr),
                   [&]() -> IPlugin* { return children_.empty() ? nullptr : children_.front(); });
}

IPlugin* Node::GetLastChild() {
    return Guarded("GetLastChild", static_cast<IPlugin*>(nullptr),
                   [&]() -> IPlugin* { return children_.empty() ? nullptr : children_.back(); });
}

IPlugin* Node::GetPrevSibling() {
    return Guarded("GetPrevSibling", static_cast<IPlugin*>(nullptr), [&]() -> IPlugin* {
        if (!parent_) {
            return nullptr;
        }
        const auto& siblings = parent_->children_;
        const auto it = std::find(siblings.begin(), siblings.end(), this);
        // The first child, a node not in the list and a node without a parent all give null, so a
        // caller can step back until null.
        return it == siblings.begin() || it == siblings.end() ? nullptr : *(it - 1);
    });
}

IPlugin* Node::GetNextSibling() {
    return Guarded("GetNextSibling", static_cast<IPlugin*>(nullptr), [&]() -> IPlugin* {
        if (!parent_) {
            return nullptr;
        }
        const auto& siblings = parent_->children_;
        const auto it = std::find(siblings.begin(), siblings.end(), this);
        return it == siblings.end() || it + 1 == siblings.end() ? nullptr : *(it + 1);
    });
}

IPlugin* Node::GetParent() {
    return Guarded("GetParent", static_cast<IPlugin*>(nullptr),
                   [&]() -> IPlugin* { return parent_; });
}

bool Node::SizeFollowsText() const {
    // Auto sizes, and the main-axis size of a flow child that gives none, come from the text.
    return placement_.autoWidth || placement_.autoHeight ||
           (parent_ && parent_->flow_ != Flow::None);
}

void Node::SetStyle(const wchar_t* style) {
    GuardedVoid("SetStyle", [&] {
        // A null style counts as an empty one. The layout pass below is needed because a new style
        // can change the measured text size.
        styleName_ = style ? style : L"";
        if (SizeFollowsText()) {
            RelayoutParent();
        }
        update();
    });
}

void Node::SetText(const wchar_t* text) {
    GuardedVoid("SetText", [&] {
        text_ = text ? text : L"";
        if (SizeFollowsText()) {
            RelayoutParent();
        }
        update();
    });
}

// The pointer goes stale with the next SetText or SetMeasureText, so a caller that needs the text
// longer must copy it.
const wchar_t* Node::GetText() {
    return Guarded("GetText", static_cast<const wchar_t*>(nullptr), [&] { return text_.c_str(); });
}

void Node::SetDisabled(int disabled) {
    GuardedVoid("SetDisabled", [&] {
        disabled_ = disabled != 0;
        if (disabled_) {
            // Drops a press in progress, so a node enabled again before the release does not take
            // that release as a click.
            pressed_ = false;
        }
        update();
    });
}

// Reports the node's own flag only; a node disabled through an ancestor still gives 0.
int Node::IsDisabled() {
    return Guarded("IsDisabled", 0, [&] { return disabled_ ? 1 : 0; });
}

void Node::SetTop(int top) {
    GuardedVoid("SetTop", [&] {
        // Dropping the bottom anchor would lose a stretched height, so the current one is fixed
        // first. With top 10 and bottom 20 in 200, the height is 170, and SetTop(30) moves the
        // node without resizing it. SetLeft does the same for the width.
        if (!placement_.height) {
            placement_.height = height();
        }
        placement_.y = top;
        placement_.bottom.reset();
        placement_.vcenter = false;
        placement_.autoHeight = placement_.shareHeight = false;
        RelayoutParent();
    });
}

void Node::SetLeft(int left) {
    GuardedVoid("SetLeft", [&] {
        if (!placement_.width) {
            placement_.width = width();
        }
        placement_.x = left;
        placement_.right.reset();
        placement_.hcenter = false;
        placement_.autoWidth = placement_.shareWidth = false;
        RelayoutParent();
    });
}

void Node::SetWidth(int value) {
    GuardedVoid("SetWidth", [&] {
        if (!placement_.x && !placement_.right && !placement_.hcenter) {
            placement_.x = geometry().x();
        }
        placement_.width = std::max(0, value);
        // Both flags must go: a share would outrank the width in a flow, and an automatic width
        // would no longer describe the node.
        placement_.autoWidth = placement_.shareWidth = false;
        RelayoutParent();
    });
}

void Node::SetHeight(int value) {
    GuardedVoid("SetHeight", [&] {
        if (!placement_.y && !placement_.bottom && !placement_.vcenter) {
            placement_.y = geometry().y();
        }
        placement_.height = std::max(0, value);
        placement_.autoHeight = placement_.shareHeight = false;
        RelayoutParent();
    });
}

void Node::SetPlacement(int left, int top, int right, int bottom, int centreX, int centreY,
                        int widthValue, int heightValue) {
    GuardedVoid("SetPlacement", [&] {
        // Starts from an empty placement, so earlier automatic, share and children-height settings
        // are dropped.
        Placement p;
        p.width = std::max(0, widthValue);
        p.height = std::max(0, heightValue);
        // A positive right distance replaces left, while 0 or less means it is not used. Left 5,
        // right 10 and width 50 in an area of 200 put the node at 140. Centring overrides both.
        if (right > 0) {
            p.right = right;
        } else {
            p.x = left;
        }
        if (bottom > 0) {
            p.bottom = bottom;
        } else {
            p.y = top;
        }
        p.hcenter = centreX != 0;
        p.vcenter = centreY != 0;
        placement_ = p;
        RelayoutParent();
    });
}

void Node::UpdateLayout(int) {
    GuardedVoid("UpdateLayout", [&] {
        RelayoutParent();
        // Not redundant: a flow skips hidden children, so the parent's pass may never reach this
        // node's own.
        LayoutChildren();
        update();
    });
}

IPlugin* Node::FindChild(const wchar_t* name) {
    return Guarded("FindChild", static_cast<IPlugin*>(nullptr),
                   [&]() -> IPlugin* { return name ? FindDescendant(name) : nullptr; });
}

BOOL Node::AttachWindow(HWND window) {
    return Guarded("AttachWindow", FALSE, [&] { return DoAttachWindow(window); });
}

// This call, SetPos, GetItemCount and the similar ones below only pass on to a Do counterpart
// inside the guard, so a change of behaviour belongs there.
int Node::GetCheck() {
    return Guarded("GetCheck", 0, [&] { return DoGetCheck(); });
}

void Node::SetCheck(int check) {
    // Any non-zero value counts as checked. DoSetCheck as defined here repaints on a change and
    // raises no event.
    GuardedVoid("SetCheck", [&] { DoSetCheck(check != 0); });
}

void Node::SetPos(int percent) {
    GuardedVoid("SetPos", [&] { DoSetPos(percent); });
}

int Node::GetPos() {
    return Guarded("GetPos", 0, [&] { return DoGetPos(); });
}

int Node::InsertItem(int index, const wchar_t* text, int data) {
    // The text is converted before the call, so DoInsertItem works with a QString and never sees
    // the caller's pointer.
    return Guarded("InsertItem", -1,
                   [&] { return DoInsertItem(index, vexa::ui::ToQString(text), data); });
}

int Node::GetItemCount() {
    return Guarded("GetItemCount", 0, [&] { return DoGetItemCount(); });
}

const wchar_t* Node::GetItemText(int index) {
    return Guarded("GetItemText", static_cast<const wchar_t*>(nullptr),
                   [&] { return DoGetItemText(index); });
}

int Node::GetItemData(int index) {
    return Guarded("GetItemData", 0, [&] { return DoGetItemData(index); });
}

void Node::DeleteAllItems() {
    GuardedVoid("DeleteAllItems", [&] { DoDeleteAllItems(); });
}

int Node::GetSelectedItem() {
    return Guarded("GetSelectedItem", -1, [&] { return DoGetSelectedItem(); });
}

void Node::SetSelectedItem(int index) {
    GuardedVoid("SetSelectedItem", [&] { DoSetSelectedItem(index); });
}

IPlugin* Node::GetListArea() {
    return Guarded("GetListArea", static_cast<IPlugin*>(nullptr), [&] { return DoGetListArea(); });
}

IPlugin* Node::GetCurrentItem() {
    return Guarded("GetCurrentItem", static_cast<IPlugin*>(nullptr),
                   [&] { return DoGetCurrentItem(); });
}

void Node::RelayoutItems() {
    GuardedVoid("RelayoutItems", [&] { DoRelayoutItems(); });
}

void Node::SetMeasureText(const wchar_t* text) {
    GuardedVoid("SetMeasureText", [&] {
        text_ = text ? text : L"";
        // Measured after the text is replaced, then stored as a fixed size. A later SetText
        // therefore leaves the size alone, unlike on a node with automatic sizes.
        const QSize size = NaturalSize();
        placement_.width = size.width();
        placement_.height = size.height();
        placement_.autoWidth = placement_.autoHeight = false;
        placement_.shareWidth = placement_.shareHeight = false;
        if (!placement_.x && !placement_.right && !placement_.hcenter) {
            placement_.x = geometry().x();
        }
        if (!placement_.y && !placement_.bottom && !placement_.vcenter) {
            placement_.y = geometry().y();
        }
        RelayoutParent();
        update();
    });
}

void Node::SetUserData(void* data) {
    // Stored as given and not freed by the destructor, so the memory behind it remains the
    // caller's.
    GuardedVoid("SetUserData", [&] { userData_ = data; });
}

void* Node::GetUserData() {
    return Guarded("GetUserData", static_cast<void*>(nullptr), [&] { return userData_; });
}

IPlugin* Node::GetItemHolder(int position) {
    return Guarded("GetItemHolder", static_cast<IPlugin*>(nullptr),
                   [&] { return DoGetItemHolder(position); });
}

void Node::SetCurrentItem(IPlugin* item) {
    GuardedVoid("SetCurrentItem", [&] { DoSetCurrentItem(item); });
}

IPlugin* Node::GetHotItem() {
    return Guarded("GetHotItem", static_cast<IPlugin*>(nullptr), [&] { return DoGetHotItem(); });
}

void Node::ResetItemRefs() {
    GuardedVoid("ResetItemRefs", [&] { DoResetItemRefs(); });
}

void Node::RefreshItems() {
    GuardedVoid("RefreshItems", [&] {
        // Does nothing on other kinds of node. findChildren is recursive, so widgets at any depth
        // inside the items are repainted, not just the items themselves.
        if (dynamic_cast<ItemListNode*>(this)) {
            LayoutChildren();
            for (QWidget* widget : findChildren<QWidget*>()) {
                widget->update();
            }
            update();
        }
    });
}

int Node::GetScrollPos() {
    return Guarded("GetScrollPos", 0, [&] {
        const Scrollable* target = ScrollTarget();
        // A node without a scroll target reports 0, and the two setters below ignore it.
        return target ? target->ScrollPosition() : 0;
    });
}

void Node::SetScrollPos(int position) {
    GuardedVoid("SetScrollPos", [&] {
        if (Scrollable* target = ScrollTarget()) {
            target->ScrollTo(position);
        }
    });
}

void Node::SetScrollOffset(int offset) {
    GuardedVoid("SetScrollOffset", [&] {
        if (Scrollable* target = ScrollTarget()) {
            // Relative to the current position: at 120 an offset of -20 asks for 100. The sum is
            // passed on without a range check here.
            target->ScrollTo(target->ScrollPosition() + offset);
        }
    });
}

}  // namespace qorvel
