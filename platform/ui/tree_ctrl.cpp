/*
 * Implements the tree control over a QTreeWidget that fills the control's window and is made in
 * OnCreate; until then most calls return null, zero or FALSE. A handle is the item's own pointer,
 * so it holds only until the node is deleted. Qt's signals are turned into the On... virtuals.
 * Each node keeps its last accepted label beside its visible text, which is how a finished edit is
 * recognised and can be undone; settingText_ marks the control's own label changes so that they
 * are not taken for edits.
 */
#include "platform/ui/tree_ctrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include "platform/ui/qt_text.h"

namespace {

// A plain cast without a check: a handle of a deleted node must not be passed in.
QTreeWidgetItem* Node(HTREEITEM item) {
    return reinterpret_cast<QTreeWidgetItem*>(item);
}
HTREEITEM Handle(QTreeWidgetItem* item) {
    return reinterpret_cast<HTREEITEM>(item);
}
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kLabelRole = Qt::UserRole + 2;  // the label as last kept

}  // namespace

struct CTreeCtrl::View {
    QTreeWidget* tree = nullptr;
    std::vector<QIcon> images;
};

CTreeCtrl::CTreeCtrl() : view_(std::make_unique<View>()) {}
CTreeCtrl::~CTreeCtrl() {
    DestroyWindow();
}

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(L"SysTreeView32", L"", style | WS_CHILD, rect, parent, id);
}

int CTreeCtrl::OnCreate() {
    view_->tree = new QTreeWidget(GetWidget());
    view_->tree->setHeaderHidden(true);
    view_->tree->setColumnCount(1);
    // Qt opens no editor by itself; editing starts through EditLabel, which asks OnBeginLabelEdit
    // first.
    view_->tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->tree->setIconSize(QSize(16, 16));
    QObject::connect(
        view_->tree, &QTreeWidget::currentItemChanged,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { OnSelChanged(Handle(current)); });
    view_->tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(view_->tree, &QWidget::customContextMenuRequested, [this](const QPoint& at) {
        // Qt gives the point in viewport coordinates; it is mapped to the control's client area,
        // the same coordinates HitTest takes.
        const QPoint inWindow = view_->tree->viewport()->mapTo(GetWidget(), at);
        OnRightClick(POINT{inWindow.x(), inWindow.y()});
    });
    // An edit that ends puts its text in; the control asks whether to keep it.
    QObject::connect(view_->tree, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* node, int) {
        // The signal also comes for changes of background or other data, where the text still
        // equals the kept label and nothing is to be done. With "A" kept and "B" typed,
        // OnEndLabelEdit hears "B"; true stores "B" as the kept label, false puts "A" back. An
        // edit that leaves the text as it was is not reported.
        const QString before = node->data(0, kLabelRole).toString();
        if (settingText_ || node->text(0) == before)
            return;
        // Both branches below change the node and raise this signal again; the flag makes that
        // nested call return at once. The node is used after OnEndLabelEdit, so an override must
        // not delete it.
        settingText_ = true;
        if (OnEndLabelEdit(Handle(node), vexa::ui::ToWide(node->text(0))))
            node->setData(0, kLabelRole, node->text(0));
        else
            node->setText(0, before);
        settingText_ = false;
    });
    RECT client{};
    GetClientRect(&client);
    view_->tree->setGeometry(0, 0, client.right, client.bottom);
    view_->tree->show();
    return 0;
}

void CTreeCtrl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (view_->tree)
        view_->tree->setGeometry(0, 0, cx, cy);
}

void CTreeCtrl::SetImageList(const std::vector<QIcon>& images) {
    // Nodes take their icon when inserted, so a new list does not change the pictures of nodes
    // already there.
    view_->images = images;
}

HTREEITEM CTreeCtrl::InsertItem(const std::wstring& text, int image, int selectedImage,
                                HTREEITEM parent) {
    (void)selectedImage;  // one picture serves both states
    if (!view_->tree)
        return nullptr;
    // The node is filled before it joins the tree, so setting its data, icon and flags raises no
    // itemChanged.
    auto* node = new QTreeWidgetItem(QStringList{vexa::ui::ToQString(text)});
    node->setData(0, kImageRole, image);
    node->setData(0, kLabelRole, vexa::ui::ToQString(text));
    // An index outside the list leaves the node without a picture, yet GetItemImage still returns
    // that index.
    if (image >= 0 && image < static_cast<int>(view_->images.size())) {
        node->setIcon(0, view_->images[static_cast<std::size_t>(image)]);
    }
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (parent) {
        Node(parent)->addChild(node);
    } else {
        view_->tree->addTopLevelItem(node);
    }
    return Handle(node);
}

// Goes through the children before the node itself: for A with children B and C, OnDeleteItem
// hears B, C, then A. Nothing is deleted during the walk, so overrides can still read the node and
// its parents. The drop highlight is cleared here because SelectDropTarget would otherwise touch a
// deleted node later.
void CTreeCtrl::NotifyDeleted(HTREEITEM item) {
    QTreeWidgetItem* node = Node(item);
    for (int i = 0; i < node->childCount(); ++i)
        NotifyDeleted(Handle(node->child(i)));
    if (dropHighlight_ == item)
        dropHighlight_ = nullptr;
    OnDeleteItem(item);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) {
    if (!item || !view_->tree)
        return FALSE;
    NotifyDeleted(item);
    // Deleting the item also takes it out of the tree and deletes its subtree.
    delete Node(item);
    return TRUE;
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, const std::wstring& text) {
    if (!item)
        return FALSE;
    // Between the next two lines the text differs from the kept label, which would look like a
    // finished edit; the flag keeps OnEndLabelEdit from being asked.
    settingText_ = true;
    Node(item)->setText(0, vexa::ui::ToQString(text));
    Node(item)->setData(0, kLabelRole, vexa::ui::ToQString(text));
    settingText_ = false;
    return TRUE;
}

std::wstring CTreeCtrl::GetItemText(HTREEITEM item) const {
    return item ? vexa::ui::ToWide(Node(item)->text(0)) : std::wstring();
}

int CTreeCtrl::GetItemImage(HTREEITEM item) const {
    return item ? Node(item)->data(0, kImageRole).toInt() : -1;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const {
    // A top-level node has no parent item, so the result is null, which equals TVI_ROOT.
    return item ? Handle(Node(item)->parent()) : nullptr;
}

namespace {
// Finds the node's index among its siblings and moves it by step. Of three siblings the last has
// index 2, so step 1 gives 3, which is not below the count, and the result is null; step -1 from
// the first gives -1 and null as well.
HTREEITEM Sibling(QTreeWidget* tree, QTreeWidgetItem* node, int step) {
    QTreeWidgetItem* parent = node->parent();
    const int index =
        (parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node)) + step;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    if (index < 0 || index >= count)
        return nullptr;
    return Handle(parent ? parent->child(index) : tree->topLevelItem(index));
}
}  // namespace

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    return item && view_->tree ? Sibling(view_->tree, Node(item), 1) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    return item && view_->tree ? Sibling(view_->tree, Node(item), -1) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
    if (!view_->tree)
        return nullptr;
    if (!item)
        return Handle(view_->tree->topLevelItem(0));
    return Node(item)->childCount() ? Handle(Node(item)->child(0)) : nullptr;
}

int CTreeCtrl::GetCount() const {
    if (!view_->tree)
        return 0;
    int count = 0;
    // The iterator visits nodes at all depths, including those under collapsed parents.
    for (QTreeWidgetItemIterator it(view_->tree); *it; ++it)
        ++count;
    return count;
}

void CTreeCtrl::Expand(HTREEITEM item) {
    if (item)
        Node(item)->setExpanded(true);
}

BOOL CTreeCtrl::SelectItem(HTREEITEM item) {
    if (!view_->tree)
        return FALSE;
    // If the current node changes, OnSelChanged runs before this returns. A null item leaves no
    // node current.
    view_->tree->setCurrentItem(Node(item));
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const {
    return view_->tree ? Handle(view_->tree->currentItem()) : nullptr;
}

BOOL CTreeCtrl::SelectDropTarget(HTREEITEM item) {
    // The old highlight is taken off first, so at most one node carries it; null only clears. The
    // background change raises itemChanged, which the handler ignores because the text is
    // unchanged.
    if (dropHighlight_)
        Node(dropHighlight_)->setBackground(0, QBrush());
    dropHighlight_ = item;
    if (item)
        Node(item)->setBackground(0, QApplication::palette().highlight().color().lighter());
    return TRUE;
}

HTREEITEM CTreeCtrl::HitTest(POINT point) const {
    if (!view_->tree)
        return nullptr;
    const QPoint inView = view_->tree->viewport()->mapFrom(GetWidget(), QPoint(point.x, point.y));
    return Handle(view_->tree->itemAt(inView));
}

void CTreeCtrl::EditLabel(HTREEITEM item) {
    if (item && view_->tree && OnBeginLabelEdit(item))
        view_->tree->editItem(Node(item), 0);
}

bool CTreeCtrl::IsEditingLabel() const {
    if (!view_->tree)
        return false;
    // An editor that ended may linger hidden until it is deleted.
    for (QLineEdit* editor : view_->tree->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return true;
    }
    return false;
}
