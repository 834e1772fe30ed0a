/*
 * Keeps a list's rows as plain records in one Qt table model and shows them through two views, a
 * tree view for the report and a list view for icons, with one visible at a time. The control's
 * methods change the records and the model tells both views. User input runs the other way: view
 * signals, drag overrides and finished label edits end in the control's virtual handlers. The
 * views exist from OnCreate on; until then their pointers are null and the methods that need a
 * view return early. Row numbers from callers are checked in the control, because the model
 * indexes its records unchecked.
 */
#include "platform/ui/list_ctrl.h"

#include <QCursor>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QTreeView>
#include <algorithm>

#include "platform/ui/qt_text.h"

namespace {

struct Row {
    std::vector<QString> texts;
    int image = -1;
    DWORD_PTR data = 0;
};

class RowTable : public QAbstractTableModel {
  public:
    std::vector<Row> rows;
    std::vector<std::pair<QString, int>> columns;  // heading, format
    std::function<QIcon(int)> imageOf;
    std::function<bool(int, const QString&)> endEdit;  // false keeps the old label

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows.size());
    }
    int columnCount(const QModelIndex& parent) const override {
        // At least one column is reported, so rows have a cell for their label before any heading
        // is inserted: 0 headings give 1 column, 3 give 3.
        return parent.isValid() ? 0 : std::max(1, static_cast<int>(columns.size()));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const Row& row = rows[static_cast<std::size_t>(index.row())];
        const auto column = static_cast<std::size_t>(index.column());
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            // A row may hold fewer texts than there are columns; the cells past its end read as
            // empty.
            return column < row.texts.size() ? row.texts[column] : QString();
        }
        if (role == Qt::DecorationRole && column == 0 && imageOf)
            return imageOf(row.image);
        if (role == Qt::TextAlignmentRole && column < columns.size()) {
            return QVariant::fromValue(
                Qt::AlignVCenter |
                (columns[column].second == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft));
        }
        return {};
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || index.column() != 0)
            return false;
        // The handler runs before the text is stored, so GetItemText still returns the old label
        // inside OnEndLabelEdit.
        if (endEdit && !endEdit(index.row(), value.toString()))
            return false;
        // Looked up after the handler, because a reference taken earlier would dangle if the
        // handler made the vector reallocate.
        Row& row = rows[static_cast<std::size_t>(index.row())];
        if (row.texts.empty())
            row.texts.resize(1);
        row.texts[0] = value.toString();
        emit dataChanged(index, index);
        return true;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole &&
            section < static_cast<int>(columns.size())) {
            return columns[static_cast<std::size_t>(section)].first;
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index) | Qt::ItemIsDragEnabled;
        // Only the label can be edited; without this flag Qt would refuse the edit that EditLabel
        // asks for.
        if (index.column() == 0)
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    void Changed(int row) { emit dataChanged(index(row, 0), index(row, columnCount({}) - 1)); }
    void Relayout() {
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
    void ResetColumns() {
        // A full reset makes the views and the header read the column count again; it also drops
        // the selection.
        beginResetModel();
        endResetModel();
    }
    void Insert(int at, Row row) {
        // The vector may change only between the begin and end calls: Qt uses the pair to shift
        // the selection and its stored indexes past the new row.
        beginInsertRows({}, at, at);
        rows.insert(rows.begin() + at, std::move(row));
        endInsertRows();
    }
    void Remove(int at) {
        beginRemoveRows({}, at, at);
        rows.erase(rows.begin() + at);
        endRemoveRows();
    }
    void Clear() {
        beginResetModel();
        rows.clear();
        endResetModel();
    }
};

// The views hand the start of a row drag to the control instead of running Qt's own.
template <typename Base>
class RowView : public Base {
  public:
    std::function<bool(int)> beginDrag;
    std::function<void(POINT, bool)> dragMoved;  // screen point, button released

  protected:
    // Qt calls this once the mouse has moved far enough with the button held on a row. The base
    // version would start a system drag; here the control decides through beginDrag, and a refusal
    // leaves the mouse ungrabbed.
    void startDrag(Qt::DropActions) override {
        const QModelIndex current = this->currentIndex();
        if (beginDrag && current.isValid() && beginDrag(current.row())) {
            dragging_ = true;
            // With the grab, moves and the release arrive even when the pointer has left the list.
            this->viewport()->grabMouse();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!dragging_)
            return Base::mouseMoveEvent(event);
        dragMoved(ScreenPoint(event), false);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base class sees the release first, so the view can end its own press handling before
        // the drop is reported.
        Base::mouseReleaseEvent(event);
        if (!dragging_)
            return;
        dragging_ = false;
        this->viewport()->releaseMouse();
        // Takes off the cursor that beginDrag pushed in OnCreate. It goes before the final
        // callback, so OnDragEnd runs with the drag's cursor and mouse grab already gone.
        QApplication::restoreOverrideCursor();
        dragMoved(ScreenPoint(event), true);
    }

  private:
    static POINT ScreenPoint(QMouseEvent* event) {
        const QPoint global = event->globalPosition().toPoint();
        return POINT{global.x(), global.y()};
    }
    bool dragging_ = false;
};

}  // namespace

struct CListCtrl::View {
    RowTable table;
    RowView<QTreeView>* report = nullptr;
    RowView<QListView>* icons = nullptr;
    DWORD mode = LVS_REPORT;

    QAbstractItemView* Current() const {
        // Every mode other than LVS_REPORT falls to the icon view. The result is null until
        // OnCreate has made the views.
        return mode == LVS_REPORT ? static_cast<QAbstractItemView*>(report)
                                  : static_cast<QAbstractItemView*>(icons);
    }
};

CListCtrl::CListCtrl() : view_(std::make_unique<View>()) {}
CListCtrl::~CListCtrl() {
    // Called while view_ still exists: the Qt views are children of the window's widget and point
    // to the table that view_ holds.
    DestroyWindow();
}

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    // The view type is split off the style and stored first, because OnCreate reads it to choose
    // the visible view. A style with 0x0001 in its low two bits gives the report.
    view_->mode = style & LVS_TYPEMASK;
    return CWnd::Create(L"SysListView32", L"", (style & ~LVS_TYPEMASK) | WS_CHILD, rect, parent,
                        id);
}

int CListCtrl::OnCreate() {
    View& v = *view_;
    v.report = new RowView<QTreeView>();
    v.report->setParent(GetWidget());
    v.report->setRootIsDecorated(false);
    // Lets the tree view measure one row and use that height for the rest, which keeps long lists
    // cheap to lay out.
    v.report->setUniformRowHeights(true);
    v.report->setModel(&v.table);
    // The header emits sectionClicked for clickable sections only, so OnHeaderClick depends on
    // this.
    v.report->header()->setSectionsClickable(true);
    v.icons = new RowView<QListView>();
    v.icons->setParent(GetWidget());
    v.icons->setViewMode(QListView::IconMode);
    v.icons->setResizeMode(QListView::Adjust);
    v.icons->setUniformItemSizes(true);
    v.icons->setMovement(QListView::Static);
    v.icons->setModel(&v.table);
    // Both views share one selection model, so a selection carries over when the view changes. It
    // has to follow both setModel calls, since setModel gives a view a new selection model of its
    // own.
    v.icons->setSelectionModel(v.report->selectionModel());
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v.report), static_cast<QAbstractItemView*>(v.icons)}) {
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // No click or key opens an editor; label edits start from EditLabel.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Must come after setMovement(Static) above, which switches dragging off in the list view.
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
    }
    v.report->beginDrag = v.icons->beginDrag = [this](int row) {
        if (!OnBeginDrag(row))
            return false;
        // Pushed once per drag and popped once in mouseReleaseEvent; in between SetDragCursor
        // replaces it.
        QApplication::setOverrideCursor(Qt::ForbiddenCursor);
        return true;
    };
    v.report->dragMoved = v.icons->dragMoved = [this](POINT screen, bool released) {
        released ? OnDragEnd(screen) : OnDragMove(screen);
    };
    QObject::connect(v.report->header(), &QHeaderView::sectionClicked,
                     [this](int column) { OnHeaderClick(column); });
    v.table.endEdit = [this](int row, const QString& text) {
        return OnEndLabelEdit(row, vexa::ui::ToWide(text));
    };
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(v.report), static_cast<QAbstractItemView*>(v.icons)}) {
        // Viewport points leave out the header and frame. With a viewport that starts 24 pixels
        // below the widget's top, (10, 5) becomes (10, 29).
        const auto clientPoint = [this, view](const QPoint& inViewport) {
            const QPoint at = view->viewport()->mapTo(GetWidget(), inViewport);
            return POINT{at.x(), at.y()};
        };
        const auto rowAt = [view](const QPoint& inViewport) {
            const QModelIndex index = view->indexAt(inViewport);
            return index.isValid() ? index.row() : -1;
        };
        QObject::connect(view, &QAbstractItemView::pressed,
                         [this, view, clientPoint](const QModelIndex& index) {
                             // The pressed signal carries no position, so the point is read from
                             // the cursor. Qt sends the signal for any mouse button, but just over
                             // a valid row: a press on empty space gives no OnRowClick.
                             const QPoint at = view->viewport()->mapFromGlobal(QCursor::pos());
                             OnRowClick(index.row(), clientPoint(at));
                         });
        QObject::connect(view, &QAbstractItemView::doubleClicked,
                         [this](const QModelIndex& index) { OnRowDoubleClick(index.row()); });
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // For a scroll area Qt gives this position in viewport coordinates, as rowAt and
        // clientPoint expect. Empty space is reported too, with row -1.
        QObject::connect(view, &QWidget::customContextMenuRequested,
                         [this, clientPoint, rowAt](const QPoint& at) {
                             OnRowRightClick(rowAt(at), clientPoint(at));
                         });
    }
    RECT client{};
    GetClientRect(&client);
    // Gives the new views their first geometry, as they did not exist for any earlier size change.
    OnSize(0, client.right, client.bottom);
    SetView(v.mode);
    return 0;
}

void CListCtrl::OnSize(UINT type, int cx, int cy) {
    CWnd::OnSize(type, cx, cy);
    if (view_->report)
        view_->report->setGeometry(0, 0, cx, cy);
    if (view_->icons)
        view_->icons->setGeometry(0, 0, cx, cy);
}

void CListCtrl::SetImageSource(std::function<QIcon(int)> imageOf) {
    // The function is kept and called whenever a view asks for a row's picture, so whatever it
    // captures must live as long as the table uses it.
    view_->table.imageOf = std::move(imageOf);
}

int CListCtrl::InsertColumn(int column, const std::wstring& heading, int format, int width) {
    auto& columns = view_->table.columns;
    // Out-of-range positions are clamped: with 2 columns, 9 becomes 2 and -1 becomes 0.
    const int at = std::clamp(column, 0, static_cast<int>(columns.size()));
    columns.insert(columns.begin() + at, {vexa::ui::ToQString(heading), format});
    view_->table.ResetColumns();
    if (view_->report) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            view_->report->setColumnWidth(static_cast<int>(i), width);
        }
    }
    return at;
}

int CListCtrl::InsertItem(int index, const std::wstring& text, int image) {
    if (!view_->report)
        return -1;
    // Unlike an index past the end, a negative one puts the row at the front.
    const int at = std::clamp(index, 0, GetItemCount());
    Row row;
    // One slot per column and at least one, so that texts[0] exists even without columns.
    row.texts.assign(std::max<std::size_t>(1, view_->table.columns.size()), QString());
    row.texts[0] = vexa::ui::ToQString(text);
    row.image = image;
    view_->table.Insert(at, std::move(row));
    return at;
}

BOOL CListCtrl::SetItemText(int row, int column, const std::wstring& text) {
    if (row < 0 || row >= GetItemCount() || column < 0)
        return FALSE;
    Row& r = view_->table.rows[static_cast<std::size_t>(row)];
    if (static_cast<std::size_t>(column) >= r.texts.size())
        r.texts.resize(column + 1u);
    r.texts[static_cast<std::size_t>(column)] = vexa::ui::ToQString(text);
    view_->table.Changed(row);
    return TRUE;
}

std::wstring CListCtrl::GetItemText(int row, int column) const {
    // A bad row or column gives the same empty string as an empty cell.
    if (row < 0 || row >= GetItemCount() || column < 0)
        return {};
    const Row& r = view_->table.rows[static_cast<std::size_t>(row)];
    return static_cast<std::size_t>(column) < r.texts.size()
               ? vexa::ui::ToWide(r.texts[static_cast<std::size_t>(column)])
               : std::wstring();
}

BOOL CListCtrl::SetItemImage(int row, int image) {
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    view_->table.rows[static_cast<std::size_t>(row)].image = image;
    view_->table.Changed(row);
    return TRUE;
}

int CListCtrl::GetItemImage(int row) const {
    return row < 0 || row >= GetItemCount()
               ? -1
               : view_->table.rows[static_cast<std::size_t>(row)].image;
}

BOOL CListCtrl::SetItemData(int row, DWORD_PTR data) {
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    // The views do not show this number, so no change is signalled.
    view_->table.rows[static_cast<std::size_t>(row)].data = data;
    return TRUE;
}

DWORD_PTR CListCtrl::GetItemData(int row) const {
    // 0 stands for a bad row as well as for a row whose number is 0.
    return row < 0 || row >= GetItemCount() ? 0
                                            : view_->table.rows[static_cast<std::size_t>(row)].data;
}

int CListCtrl::FindItemData(DWORD_PTR data) const {
    const auto& rows = view_->table.rows;
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.data == data; });
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}

BOOL CListCtrl::DeleteItem(int row) {
    if (row < 0 || row >= GetItemCount())
        return FALSE;
    view_->table.Remove(row);
    return TRUE;
}

BOOL CListCtrl::DeleteAllItems() {
    // Columns stay; the model reset also clears the selection.
    view_->table.Clear();
    return TRUE;
}

int CListCtrl::GetItemCount() const {
    return static_cast<int>(view_->table.rows.size());
}

BOOL CListCtrl::SortItems(CompareFunc compare, LPARAM sortData) {
    if (!compare)
        return FALSE;
    auto& rows = view_->table.rows;
    // The comparer gets the rows' item data, not their positions, so the data must be set before
    // sorting. Rows that compare equal keep their order. Row numbers held from before the call may
    // name other rows afterwards.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        return compare(static_cast<LPARAM>(a.data), static_cast<LPARAM>(b.data), sortData) < 0;
    });
    view_->table.Relayout();
    return TRUE;
}

void CListCtrl::SetView(DWORD view) {
    // Stored even without a window; OnCreate applies the stored mode.
    view_->mode = view & LVS_TYPEMASK;
    if (!view_->report)
        return;
    view_->report->setVisible(view_->mode == LVS_REPORT);
    view_->icons->setVisible(view_->mode != LVS_REPORT);
}

DWORD CListCtrl::GetView() const {
    return view_->mode;
}

int CListCtrl::HitTest(POINT point) const {
    QAbstractItemView* view = view_->Current();
    if (!view)
        return -1;
    // The inverse of the mapping in OnCreate: from client to viewport coordinates. In the report a
    // cell of any column counts as a hit.
    const QPoint inView = view->viewport()->mapFrom(GetWidget(), QPoint(point.x, point.y));
    const QModelIndex index = view->indexAt(inView);
    return index.isValid() ? index.row() : -1;
}

std::vector<int> CListCtrl::GetSelectedRows() const {
    std::vector<int> rows;
    if (!view_->report)
        return rows;
    for (const QModelIndex& index : view_->report->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    // The selection model lists rows in no promised order; selecting 5 and then 2 still returns 2,
    // 5.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CListCtrl::SetItemSelected(int row, bool selected) {
    if (!view_->report || row < 0 || row >= GetItemCount())
        return;
    view_->report->selectionModel()->select(
        view_->table.index(row, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
            QItemSelectionModel::Rows);
}

void CListCtrl::EditLabel(int row) {
    QAbstractItemView* view = view_->Current();
    // The edit opens in the visible view; its result comes back through RowTable::setData to
    // OnEndLabelEdit.
    if (view && row >= 0 && row < GetItemCount())
        view->edit(view_->table.index(row, 0));
}

bool CListCtrl::IsEditingLabel() const {
    QAbstractItemView* view = view_->Current();
    if (!view)
        return false;
    // An editor that ended may linger hidden until it is deleted.
    for (QLineEdit* editor : view->findChildren<QLineEdit*>()) {
        if (editor->isVisible())
            return true;
    }
    return false;
}

QWidget* CListCtrl::ViewWidget() const {
    QAbstractItemView* view = view_->Current();
    // Mouse and drop events over the rows go to the viewport, not to the view around it.
    return view ? view->viewport() : nullptr;
}

void CListCtrl::SetDragCursor(bool allowed) {
    // Changes the cursor on top instead of pushing another, so the single restore at the release
    // still matches.
    if (QApplication::overrideCursor()) {
        QApplication::changeOverrideCursor(allowed ? Qt::ArrowCursor : Qt::ForbiddenCursor);
    }
}
