// The exported functions and the style and resource objects of the engine.
#include <QCoreApplication>
#include <QImage>
#include <QThread>
#include <QWidget>

#include <map>
#include <memory>
#include <string>

#include "outside/jotter/jotter.h"
#include "outside/qorvel/binding.h"
#include "outside/qorvel/engine_call.h"
#include "outside/qorvel/node.h"
#include "outside/qorvel/node_kinds.h"
#include "outside/qorvel/qorvel.h"
#include "outside/qorvel/skin.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_bridge.h"

namespace qorvel {

// Without an application object the answer is false too, so guarded calls made before it exists
// return their fallback.
bool OnEngineThread(const char* call) {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        return true;
    }
    LOG_Error("[Qorvel] %s refused: called off the user-interface thread.%s:%d", call, __FILE__,
              __LINE__);
    return false;
}

void LogFailure(const char* call, const char* what) {
    LOG_Error("[Qorvel] %s failed: %s.%s:%d", call, what, __FILE__, __LINE__);
}

namespace {

// The handle given out is the FontObject pointer itself, and this wrapper does not delete it.
class FontResource final : public IResource {
  public:
    explicit FontResource(FontObject* font) : font_(font) {}
    HFONT GetFontHandle() override {
        return Guarded("GetFontHandle", static_cast<HFONT>(nullptr), [&] { return font_; });
    }

  private:
    FontObject* font_;
};

// Wrappers are made on the first request for a name and kept as long as the manager, so repeated
// requests return the same pointer. Callers must not use such a pointer after the style is
// released.
class ResourceManager final : public IResourceManager {
  public:
    explicit ResourceManager(std::shared_ptr<const Skin> skin) : skin_(std::move(skin)) {}

    IResource* GetResource(const wchar_t* name, int kind) override {
        return Guarded("GetResource", static_cast<IResource*>(nullptr), [&]() -> IResource* {
            if (!name || kind != QORVEL_RESOURCE_FONT) {
                return nullptr;
            }
            const QString key = vexa::ui::ToQString(name);
            auto it = fonts_.find(key);
            if (it == fonts_.end()) {
                FontObject* font = skin_->Font(key);
                // A failed lookup is not stored, so the next request for the name asks the skin
                // again.
                if (!font) {
                    return nullptr;
                }
                it = fonts_.emplace(key, std::make_unique<FontResource>(font)).first;
            }
            return it->second.get();
        });
    }

  private:
    std::shared_ptr<const Skin> skin_;
    std::map<QString, std::unique_ptr<FontResource>> fonts_;
};

// The layout and the widget are looked up before the old binding is ended, so a wrong layout name
// or window leaves the present binding as it was. From Unbind on there is no way back: if the
// build fails, the window ends up with no binding.
int Attach(const std::shared_ptr<const Skin>& skin, HWND window, const wchar_t* layout) {
    const QString name = vexa::ui::ToQString(layout);
    const NodeSpec* description = skin->Layout(name);
    if (!description) {
        LOG_Error("[Qorvel] layout %s not found.%s:%d", name.toUtf8().constData(), __FILE__,
                  __LINE__);
        return 0;
    }
    QWidget* widget = vexa::ui::bridge::FindWindowWidget(window);
    if (!widget) {
        LOG_Error("[Qorvel] no window to bind the layout %s to.%s:%d", name.toUtf8().constData(),
                  __FILE__, __LINE__);
        return 0;
    }
    Binding::Unbind(window);
    // Child widgets have no frame of their own, so only a top-level window that still has one is
    // changed.
    if (widget->isWindow() && !(widget->windowFlags() & Qt::FramelessWindowHint)) {
        // A skinned window is drawn wholly by its layout.
        const bool visible = widget->isVisible();
        // Changing a window flag makes Qt hide the widget, which is why its visibility is read
        // beforehand and restored afterwards.
        widget->setWindowFlag(Qt::FramelessWindowHint, true);
        if (visible) {
            widget->show();
        }
    }
    // The widget becomes the QObject parent and owns the binding, so the pointer is not kept here.
    auto* binding = new Binding(window, widget, skin);
    if (!binding->Build(*description)) {
        LOG_Error("[Qorvel] layout %s could not be built.%s:%d", name.toUtf8().constData(),
                  __FILE__, __LINE__);
        // The failed binding has registered itself and installed its filter in the constructor;
        // Unbind undoes both and schedules its deletion.
        Binding::Unbind(window);
        return 0;
    }
    return 1;
}

// Hands one shared skin to every window attached through it. Each binding keeps its own reference
// to the skin, so releasing the style does not take the skin away from windows already attached;
// only the style and its font wrappers go.
class StyleObject final : public IStyle {
  public:
    explicit StyleObject(std::shared_ptr<const Skin> skin)
        : skin_(std::move(skin)), resources_(skin_) {}

    int AttachLayout(HWND window, const wchar_t* layout) override {
        return Guarded("AttachLayout", 0, [&] { return Attach(skin_, window, layout); });
    }
    const wchar_t* GetSkinFolder() override {
        return Guarded("GetSkinFolder", static_cast<const wchar_t*>(nullptr),
                       [&] { return skin_->FolderWide().c_str(); });
    }
    IResourceManager* GetResourceManager() override {
        return Guarded("GetResourceManager", static_cast<IResourceManager*>(nullptr),
                       [&]() -> IResourceManager* { return &resources_; });
    }
    void Release() override {
        // The object deletes itself, so the caller's pointer is dead afterwards. A call off the
        // user-interface thread is refused by the gate and leaves the object alive.
        GuardedVoid("Release", [&] { delete this; });
    }
    const std::shared_ptr<const Skin>& GetSkin() const { return skin_; }

  private:
    // Must stay declared before resources_, which is initialized from it.
    std::shared_ptr<const Skin> skin_;
    ResourceManager resources_;
};

}  // namespace

}  // namespace qorvel

using qorvel::AsLiveNode;
using qorvel::Binding;
using qorvel::Guarded;
using qorvel::GuardedVoid;
using qorvel::Node;

namespace {

// Runs body(list) on a live row list inside the engine's gate; the fallback otherwise.
template <class R, class F>
R OnRowList(const char* call, IPlugin* list, R fallback, F&& body) {
    // The return type follows the fallback's type. A dynamic_cast of null gives null, so a node
    // that is not live and a node of another kind both end at the fallback, which callers cannot
    // tell from the same value returned by the list.
    return Guarded(call, fallback, [&]() -> R {
        auto* rows = dynamic_cast<qorvel::RowListNode*>(AsLiveNode(list));
        return rows ? body(*rows) : fallback;
    });
}

// Building a std::wstring from a null pointer is undefined, so null becomes the empty name.
std::wstring PartName(const wchar_t* part) {
    return part ? part : L"";
}

// Pictures of rows and nodes are icons: kept at most this large.
constexpr int kMaxPictureSide = 256;

// The picture in the bytes (a null image for no bytes); false when they are no picture.
bool DecodePicture(const void* bytes, int size, QImage& image) {
    image = QImage();
    // Having no bytes counts as success with a null image, which lets callers use the same call to
    // take a picture away.
    if (!bytes || size <= 0) {
        return true;
    }
    if (!image.loadFromData(static_cast<const uchar*>(bytes), size)) {
        return false;
    }
    // The longer side ends at 256 and the other follows: 1024 by 512 becomes 256 by 128. Pictures
    // already within the limit are not enlarged.
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) {
        image = image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    }
    return true;
}

}  // namespace

extern "C" {

// The caller owns the returned style and ends it with Release. Null means a null path, a skin that
// did not load (its error is logged) or a call refused by the gate.
IStyle* LoadStyleW(const wchar_t* path) {
    return Guarded("LoadStyleW", static_cast<IStyle*>(nullptr), [&]() -> IStyle* {
        if (!path) {
            return nullptr;
        }
        QString error;
        auto skin = qorvel::Skin::Load(vexa::ui::ToQString(path), &error);
        if (!skin) {
            LOG_Error("[Qorvel] skin not loaded: %s.%s:%d", error.toUtf8().constData(), __FILE__,
                      __LINE__);
            return nullptr;
        }
        return new qorvel::StyleObject(std::move(skin));
    });
}

int WindowManager_Attach(IStyle* style, HWND window, const wchar_t* layout) {
    return Guarded("WindowManager_Attach", 0, [&] {
        // The cast rejects null as well as an IStyle that is not this engine's own object, since
        // GetSkin exists only on StyleObject.
        auto* object = dynamic_cast<qorvel::StyleObject*>(style);
        if (!object || !layout) {
            return 0;
        }
        return qorvel::Attach(object->GetSkin(), window, layout);
    });
}

IPlugin* GetPluginByName(HWND window, const wchar_t* name) {
    return Guarded("GetPluginByName", static_cast<IPlugin*>(nullptr), [&]() -> IPlugin* {
        Binding* binding = Binding::Of(window);
        Node* root = binding ? binding->Root() : nullptr;
        if (!root || !name) {
            return nullptr;
        }
        // The root's own name is tested first, so the root wins over a descendant with the same
        // name.
        return root->Name() == name ? root : root->FindDescendant(name);
    });
}

IPlugin* GetFocusPlugin(HWND window) {
    return Guarded("GetFocusPlugin", static_cast<IPlugin*>(nullptr), [&]() -> IPlugin* {
        Binding* binding = Binding::Of(window);
        Node* focus = binding ? binding->FocusNode() : nullptr;
        // A removed node can still be the remembered focus node, so it is filtered out here.
        return focus && !focus->IsRemoved() ? focus : nullptr;
    });
}

void SetFocusPlugin(HWND window, IPlugin* node) {
    GuardedVoid("SetFocusPlugin", [&] {
        Binding* binding = Binding::Of(window);
        Node* live = AsLiveNode(node);
        // The test is on the argument, not on the live node, to tell two cases apart: a null
        // argument clears the focus, while a node that is no longer live or belongs to another
        // window's binding changes nothing.
        if (binding && (!node || (live && live->GetBinding() == binding))) {
            binding->SetFocusNode(live);
        }
    });
}

// Copies the template under the parent. An after node that is null or not live is passed on as
// null, and the index goes on as text, so 7 becomes "7".
IPlugin* Plugin_Clone(IPlugin* templateNode, IPlugin* parent, IPlugin* after, int index) {
    return Guarded("Plugin_Clone", static_cast<IPlugin*>(nullptr), [&]() -> IPlugin* {
        Node* source = AsLiveNode(templateNode);
        Node* into = AsLiveNode(parent);
        if (!source || !into || !into->GetBinding()) {
            return nullptr;
        }
        Node* copy = source->CloneInto(into, AsLiveNode(after), std::to_wstring(index));
        // The copy starts hidden so that the caller can fill it in before it appears;
        // Plugin_SetClonedVisible then shows it.
        copy->Show(false);
        return copy;
    });
}

// Does not check for a clone: it acts on a live node just as Plugin_SetVisible does.
void Plugin_SetClonedVisible(IPlugin* clone, int visible) {
    GuardedVoid("Plugin_SetClonedVisible", [&] {
        if (Node* node = AsLiveNode(clone)) {
            node->Show(visible != 0);
        }
    });
}

void Plugin_Delete(IPlugin* clone) {
    GuardedVoid("Plugin_Delete", [&] {
        Node* node = AsLiveNode(clone);
        if (!node) {
            return;
        }
        // Only clones may be removed one by one; nodes that came from the layout stay until their
        // binding ends.
        if (!node->IsClone()) {
            LOG_Error("[Qorvel] Plugin_Delete refused for a node of the layout itself.%s:%d",
                      __FILE__, __LINE__);
            return;
        }
        node->Remove();
    });
}

void Plugin_SetVisible(IPlugin* node, int visible) {
    GuardedVoid("Plugin_SetVisible", [&] {
        if (Node* live = AsLiveNode(node)) {
            live->Show(visible != 0);
        }
    });
}

int Plugin_IsVisible(IPlugin* node) {
    return Guarded("Plugin_IsVisible", 0, [&] {
        Node* live = AsLiveNode(node);
        // Asks the node's own shown state. Qt's isVisible would also be false when merely an
        // ancestor is hidden.
        return live && live->IsShown() ? 1 : 0;
    });
}

void Plugin_Redraw(IPlugin* node, int now) {
    GuardedVoid("Plugin_Redraw", [&] {
        if (Node* live = AsLiveNode(node)) {
            // repaint paints before it returns, while update queues a paint that Qt can merge with
            // others. A node that is not visible takes the queued way even when now is set.
            if (now && live->isVisible()) {
                live->repaint();
            } else {
                live->update();
            }
        }
    });
}

int RowList_AddRow(IPlugin* list) {
    return OnRowList("RowList_AddRow", list, 0, [](auto& rows) { return rows.AddRow(); });
}

void RowList_DeleteRow(IPlugin* list, int row) {
    // The body returns a dummy 0 because OnRowList needs a value to pass back; the other calls
    // without a result do the same.
    OnRowList("RowList_DeleteRow", list, 0, [&](auto& rows) {
        rows.DeleteRow(row);
        return 0;
    });
}

void RowList_DeleteAllRows(IPlugin* list) {
    OnRowList("RowList_DeleteAllRows", list, 0, [](auto& rows) {
        rows.DeleteAllRows();
        return 0;
    });
}

int RowList_GetRowCount(IPlugin* list) {
    return OnRowList("RowList_GetRowCount", list, 0, [](auto& rows) { return rows.RowCount(); });
}

// Turns a position into the row's id, the value that RowList_GetRowIndex turns back into a
// position.
int RowList_GetRowAt(IPlugin* list, int index) {
    return OnRowList("RowList_GetRowAt", list, 0, [&](auto& rows) { return rows.RowIdAt(index); });
}

int RowList_GetRowIndex(IPlugin* list, int row) {
    // The fallback is -1 here because 0 is a valid position.
    return OnRowList("RowList_GetRowIndex", list, -1,
                     [&](auto& rows) { return rows.IndexOf(row); });
}

// Returns 1 only when the list accepted the change. A null part is replaced by the empty name, but
// a null text is passed on as it is.
int RowList_SetPartText(IPlugin* list, int row, const wchar_t* part, const wchar_t* text) {
    return OnRowList("RowList_SetPartText", list, 0, [&](auto& rows) {
        return rows.SetPartText(row, PartName(part), text) ? 1 : 0;
    });
}

const wchar_t* RowList_GetPartText(IPlugin* list, int row, const wchar_t* part) {
    return OnRowList("RowList_GetPartText", list, static_cast<const wchar_t*>(nullptr),
                     [&](auto& rows) { return rows.PartText(row, PartName(part)); });
}

// Any non-zero value shows the part, and the result tells whether the list accepted the change,
// not whether the part is now visible.
int RowList_SetPartVisible(IPlugin* list, int row, const wchar_t* part, int visible) {
    return OnRowList("RowList_SetPartVisible", list, 0, [&](auto& rows) {
        return rows.SetPartShown(row, PartName(part), visible != 0) ? 1 : 0;
    });
}

// A list that is not live also gives 0, so the answer does not separate a hidden part from a
// missing list.
int RowList_IsPartVisible(IPlugin* list, int row, const wchar_t* part) {
    return OnRowList("RowList_IsPartVisible", list, 0,
                     [&](auto& rows) { return rows.PartShown(row, PartName(part)); });
}

int RowList_SetPartCheck(IPlugin* list, int row, const wchar_t* part, int check) {
    return OnRowList("RowList_SetPartCheck", list, 0, [&](auto& rows) {
        return rows.SetPartCheck(row, PartName(part), check != 0) ? 1 : 0;
    });
}

int RowList_GetPartCheck(IPlugin* list, int row, const wchar_t* part) {
    return OnRowList("RowList_GetPartCheck", list, 0,
                     [&](auto& rows) { return rows.PartCheck(row, PartName(part)); });
}

int RowList_SetPartDisabled(IPlugin* list, int row, const wchar_t* part, int disabled) {
    return OnRowList("RowList_SetPartDisabled", list, 0, [&](auto& rows) {
        return rows.SetPartDisabled(row, PartName(part), disabled != 0) ? 1 : 0;
    });
}

int RowList_IsPartDisabled(IPlugin* list, int row, const wchar_t* part) {
    return OnRowList("RowList_IsPartDisabled", list, 0,
                     [&](auto& rows) { return rows.PartDisabled(row, PartName(part)); });
}

int Plugin_SetImage(IPlugin* node, const void* bytes, int size) {
    return Guarded("Plugin_SetImage", 0, [&] {
        Node* live = AsLiveNode(node);
        QImage image;
        // The node is checked first, so nothing is decoded for one that is not live. Bytes that
        // cannot be decoded leave the present picture in place and return 0, while no bytes at all
        // replace it with a null image and return 1.
        if (!live || !DecodePicture(bytes, size, image)) {
            return 0;
        }
        live->SetPicture(std::move(image));
        return 1;
    });
}

int Plugin_HasImage(IPlugin* node) {
    return Guarded("Plugin_HasImage", 0, [&] {
        Node* live = AsLiveNode(node);
        return live && live->HasPicture() ? 1 : 0;
    });
}

// Decoding comes before the row and part are looked at, so unreadable bytes never reach the list
// and its picture stays as it was.
int RowList_SetPartImage(IPlugin* list, int row, const wchar_t* part, const void* bytes, int size) {
    return OnRowList("RowList_SetPartImage", list, 0, [&](auto& rows) {
        QImage image;
        return DecodePicture(bytes, size, image) &&
                       rows.SetPartImage(row, PartName(part), std::move(image))
                   ? 1
                   : 0;
    });
}

int RowList_HasPartImage(IPlugin* list, int row, const wchar_t* part) {
    return OnRowList("RowList_HasPartImage", list, 0,
                     [&](auto& rows) { return rows.HasPartImage(row, PartName(part)) ? 1 : 0; });
}

void RowList_EnsureVisible(IPlugin* list, int row) {
    OnRowList("RowList_EnsureVisible", list, 0, [&](auto& rows) {
        rows.EnsureVisible(row);
        return 0;
    });
}

void RowList_SetFocusRow(IPlugin* list, int row) {
    OnRowList("RowList_SetFocusRow", list, 0, [&](auto& rows) {
        rows.SetFocusRow(row);
        return 0;
    });
}

int RowList_GetEventRow(IPlugin* list) {
    return OnRowList("RowList_GetEventRow", list, 0, [](auto& rows) { return rows.EventRow(); });
}

const wchar_t* RowList_GetEventPart(IPlugin* list) {
    // The fallback is an empty string rather than null, so a caller whose list is not live can
    // still compare the result directly.
    return OnRowList("RowList_GetEventPart", list, static_cast<const wchar_t*>(L""),
                     [](auto& rows) { return rows.EventPart(); });
}

int RowList_GetHotRow(IPlugin* list) {
    return OnRowList("RowList_GetHotRow", list, 0, [](auto& rows) { return rows.HotRow(); });
}

const wchar_t* RowList_GetHotPart(IPlugin* list) {
    return OnRowList("RowList_GetHotPart", list, static_cast<const wchar_t*>(L""),
                     [](auto& rows) { return rows.HotPart(); });
}

// Works through three coordinate systems: a part lies within its row, the row within the list, and
// the list's own rectangle gives the final offset. With the list at (10, 20), a row at (0, 40) and
// a 16 by 16 part at (5, 4), the result is left 15, top 64, right 31, bottom 80. On FALSE the
// caller's rect is left unwritten.
BOOL RowList_GetRowRect(IPlugin* list, int row, const wchar_t* part, RECT* rect) {
    return OnRowList("RowList_GetRowRect", list, FALSE, [&](auto& rows) -> BOOL {
        QRect area = rows.RowRect(row);
        if (!rect || area.isEmpty()) {
            return FALSE;
        }
        // A null or empty part name asks for the whole row.
        if (part && *part) {
            const QRect inRow = rows.PartRect(part);
            if (inRow.isEmpty()) {
                return FALSE;
            }
            area = inRow.translated(area.topLeft());
        }
        // QRect's right and bottom are the last pixels inside, while those of RECT lie one past
        // them, hence the added 1 below.
        RECT own{};
        rows.GetRect(&own);
        *rect = RECT{own.left + area.left(), own.top + area.top(), own.left + area.right() + 1,
                     own.top + area.bottom() + 1};
        return TRUE;
    });
}

// Compares case-sensitively, with a star special only at the end of the pattern: "row*" matches
// "row" and "row12", "*" matches any text, and "r*w" matches only itself. It touches no engine
// object and so runs without the gate, on whatever thread calls it.
int MatchString(const wchar_t* pattern, const wchar_t* text) {
    if (!pattern || !text) {
        return 0;
    }
    const std::wstring_view p(pattern);
    const std::wstring_view t(text);
    if (!p.empty() && p.back() == L'*') {
        // substr cuts at the end of a shorter text instead of failing, so "ro" against "row*"
        // compares "ro" with "row" and gives 0.
        return t.substr(0, p.size() - 1) == p.substr(0, p.size() - 1) ? 1 : 0;
    }
    return p == t ? 1 : 0;
}

// A node that is live but not a scroll bar is ignored without a log entry.
void ScrollBar_SetRange(IPlugin* bar, int maximum, int page) {
    GuardedVoid("ScrollBar_SetRange", [&] {
        if (auto* scrollBar = dynamic_cast<qorvel::ScrollBarNode*>(AsLiveNode(bar))) {
            scrollBar->SetStepRange(maximum, page);
        }
    });
}

// Either pointer may be null and is then skipped. For a node that is not a live scroll bar both
// values come back as 0, but a call refused by the gate writes nothing.
void ScrollBar_GetRange(IPlugin* bar, int* maximum, int* page) {
    GuardedVoid("ScrollBar_GetRange", [&] {
        int m = 0;
        int p = 0;
        if (auto* scrollBar = dynamic_cast<qorvel::ScrollBarNode*>(AsLiveNode(bar))) {
            scrollBar->GetStepRange(m, p);
        }
        if (maximum) {
            *maximum = m;
        }
        if (page) {
            *page = p;
        }
    });
}
}  // extern "C"
