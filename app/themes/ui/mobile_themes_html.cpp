/*
 * Draws the current genre's themes in an embedded web page and turns clicks there into program
 * actions. The model's reports may come on any thread, so those the view listens to are posted to
 * its window, and the message handlers then change the page through Call. When the page finishes
 * loading or cannot take a call, it is cleared and redrawn from the model rather than patched.
 * CreateView prepares the web roots and page address, then OnInitDialog wires the bridge and
 * navigates; the view becomes an observer last.
 */
#include "app/themes/ui/mobile_themes_html.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cstdio>
#include <utility>

#include "app/themes/theme_model.h"
#include "app/themes/ui/theme_ui_actions.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "outside/qorvel/qorvel.h"
#include "outside/tallyo/tallyo.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tray_icon.h"
#include "platform/web/app_scheme.h"

namespace {

using vexa::themes::ThemeEntry;
using vexa::themes::ThemeModel;

constexpr wchar_t kSkinHost[] = L"skin";
constexpr wchar_t kSourceName[] = L"MobileThemesHtml";
constexpr int kUsageUninstall = 294;
constexpr int kUsageExport = 296;
constexpr int kTemplateUnits = 5;

std::unique_ptr<IHtmlView> MakeHtmlView() {
    return std::make_unique<vexa::web::CHtmlView>();
}

// A missing argument, or one that is not a number, reads as 0.
int IntArg(const QJsonArray& args, int index) {
    return index < args.size() ? args.at(index).toInt() : 0;
}

}  // namespace

// The static_cast holds only because MakeHtmlView makes a CHtmlView; both have to change together.
CMobileThemesHtml::CMobileThemesHtml()
    : CBaseDHtmlDialog(MakeHtmlView()), web_(static_cast<vexa::web::CHtmlView*>(HtmlView())) {}

// Existing is used so that a view closed after Release does not make a new model. The window is
// destroyed here, while this class's overrides can still be reached; in the base destructor they
// no longer could.
CMobileThemesHtml::~CMobileThemesHtml() {
    if (const auto model = ThemeModel::Existing()) {
        model->RemoveObserver(this);
        DeviceOperationScope operation(kSourceName, __LINE__);
        if (operation) {
            model->ClearPhoneThemeCache();
        }
    }
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CMobileThemesHtml::GetMessageMap() const {
    static const MessageMap map{
        CBaseDHtmlDialog::GetMessageMap(),
        {
            OnMessage(kLoading, &CMobileThemesHtml::OnLoadingMessage),
            OnMessage(kAdded, &CMobileThemesHtml::OnAddedMessage),
            OnMessage(kRemoved, &CMobileThemesHtml::OnRemovedMessage),
            OnMessage(kSelectionChanged, &CMobileThemesHtml::OnSelectionMessage),
            OnMessage(kRebuild, &CMobileThemesHtml::OnRebuildMessage),
            OnMessage(kUninstallAsked, &CMobileThemesHtml::OnUninstallAskedMessage),
        }};
    return &map;
}

bool CMobileThemesHtml::IsIgnoredKey(WPARAM key, bool ctrl) {
    constexpr WPARAM kF5 = VK_F1 + 4;
    if (key == VK_RETURN || key == VK_ESCAPE || key == kF5) {
        return true;
    }
    return ctrl && (key == 'N' || key == 'F');
}

// With work folder /tmp/w, the preview /tmp/w/3/p.png is addressed as 3/p.png below the preview
// host. The slash in the prefix keeps /tmp/w2/p.png out, which gives an empty address. An empty
// work folder is turned away first, since the prefix would then be a bare slash that fits every
// absolute path.
std::wstring CMobileThemesHtml::PreviewAddress(const std::wstring& previewPath,
                                               const std::wstring& workFolder) {
    const std::wstring prefix = workFolder + L"/";
    if (workFolder.empty() || previewPath.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    return vexa::web::AppAddress(kPreviewHost, previewPath.substr(prefix.size()));
}

BOOL CMobileThemesHtml::CreateView(CWnd* parent) {
    const std::wstring skinFolder = vexa::app::AppSkinFolder();
    vexa::web::SetAppRoot(kSkinHost, vexa::text::WideToUtf8(skinFolder));
    ThemeModel* model = ThemeModel::GetInstance();
    workFolder_ = model->TempFolder();
    if (!workFolder_.empty()) {
        vexa::web::SetAppRoot(kPreviewHost, vexa::text::WideToUtf8(workFolder_));
    }
    pageUrl_ = vexa::web::AppAddress(kSkinHost, std::wstring(kPageSubfolder) + L"/" + kPageFile);
    const RECT rect{0, 0, DialogUnitsToPixelsX(kTemplateUnits),
                    DialogUnitsToPixelsY(kTemplateUnits)};
    if (!CreateEx(0, L"#32770", L"", WS_CHILD | WS_VISIBLE, rect,
                  parent ? parent->GetSafeHwnd() : nullptr, 0)) {
        return FALSE;
    }
    // Sent by hand because plain window creation raises no WM_INITDIALOG. OnInitDialog runs inside
    // this call and reads pageUrl_, so the address has to be set by now.
    SendMessage(WM_INITDIALOG, 0, 0);
    model->AddObserver(this);
    return TRUE;
}

BOOL CMobileThemesHtml::OnInitDialog() {
    const BOOL result = CBaseDHtmlDialog::OnInitDialog();
    web_->Embed(GetWidget());
    auto& bridge = web_->Bridge();
    bridge.AddPostedMethod(QStringLiteral("OnExternalTrackMenu"),
                           [this] { OnExternalTrackMenu(); });
    bridge.AddMethod(QStringLiteral("OnExternalUnistallTheme"), [this](const QJsonArray& args) {
        const int id = IntArg(args, 0);
        // The question waits until the page's call has returned.
        ::PostMessage(GetSafeHwnd(), kUninstallAsked, static_cast<WPARAM>(id), 0);
        return QJsonValue(QJsonValue::Undefined);
    });
    bridge.AddMethod(QStringLiteral("OnExternalCheckboxClick"), [this](const QJsonArray& args) {
        OnExternalCheckboxClick(IntArg(args, 0), IntArg(args, 1));
        return QJsonValue(QJsonValue::Undefined);
    });
    web_->SetKeyFilter([](WPARAM key, bool ctrl, bool, bool) { return IsIgnoredKey(key, ctrl); });
    const std::wstring page = pageUrl_;
    web_->SetNavigationFilter([page](const std::wstring& url) { return url == page; });
    // Reports that came before the page could take them: the page is drawn from the model.
    web_->SetLoadFinishedHandler([this](const std::wstring&, bool ok) {
        if (ok) {
            ::PostMessage(GetSafeHwnd(), kRebuild, 0, 0);
        }
    });
    // Comes last, so that the bridge methods, filters and load handler are in place before the
    // page's scripts run.
    web_->Navigate(pageUrl_);
    return result;
}

// Without a document a failed call schedules nothing, because the page is drawn once it has
// loaded. Setting the timer again restarts it, so a quick run of failed calls ends in one redraw.
void CMobileThemesHtml::Call(const wchar_t* function, const std::vector<ScriptValue>& arguments) {
    if (CallPageScript(web_, function, nullptr, arguments) == 0 && web_->HasDocument()) {
        // The page could not take the call now (it is busy with a call of its own): it is
        // drawn again from the model shortly, so that no report is lost.
        SetTimer(kRedrawTimer, kRedrawDelayMs);
    }
}

void CMobileThemesHtml::OnTimer(UINT_PTR id) {
    if (id == kRedrawTimer) {
        KillTimer(kRedrawTimer);
        ::PostMessage(GetSafeHwnd(), kRebuild, 0, 0);
    }
}

// The arguments follow the order of the page's function. A size of 3.27 becomes 3.3MB, and a
// preview outside the work folder goes as an empty address.
void CMobileThemesHtml::AddNode(const ThemeEntry& theme) {
    wchar_t size[32];
    std::swprintf(size, 32, L"%.1fMB", static_cast<double>(theme.sizeMb));
    Call(L"AddNode",
         {ScriptValue(theme.current ? 1 : 0), ScriptValue(theme.summary),
          ScriptValue(std::wstring(size)),
          ScriptValue(PreviewAddress(theme.previewPath, workFolder_)), ScriptValue(theme.id)});
}

// --- reports of the model (any thread): re-posted to the view ---------------------------

void CMobileThemesHtml::OnThemesLoading(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kLoading, 0, 0);
}

void CMobileThemesHtml::OnThemeAdded(ThemeModel*, const ThemeEntry& theme) {
    PostMessageWithData(GetSafeHwnd(), kAdded, theme);
}

void CMobileThemesHtml::OnThemeRemoved(ThemeModel*, int id) {
    ::PostMessage(GetSafeHwnd(), kRemoved, static_cast<WPARAM>(id), 0);
}

void CMobileThemesHtml::OnThemeSelectionChanged(ThemeModel*, bool all) {
    ::PostMessage(GetSafeHwnd(), kSelectionChanged, 0, all ? 1 : 0);
}

void CMobileThemesHtml::OnGenreChanged(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kRebuild, 0, 0);
}

void CMobileThemesHtml::OnThemeSearchDone(ThemeModel*) {
    ::PostMessage(GetSafeHwnd(), kRebuild, 0, 0);
}

// --- on the user-interface thread -------------------------------------------------------

bool CMobileThemesHtml::DeferWhileRebuilding() {
    // Reports handled while a rebuild is still running are dropped and leave one flag, however
    // many they are; the rebuild then posts a single repeat that reads their outcome from the
    // model.
    if (rebuilding_) {
        rebuildAgain_ = true;
    }
    return rebuilding_;
}

LRESULT CMobileThemesHtml::OnLoadingMessage(WPARAM, LPARAM) {
    if (DeferWhileRebuilding()) {
        return 0;
    }
    Call(L"RemoveAllNodes", {});
    return 0;
}

LRESULT CMobileThemesHtml::OnAddedMessage(WPARAM wParam, LPARAM) {
    if (DeferWhileRebuilding()) {
        return 0;
    }
    if (const auto* theme = reinterpret_cast<const ThemeEntry*>(wParam)) {
        AddNode(*theme);
    }
    return 0;
}

LRESULT CMobileThemesHtml::OnRemovedMessage(WPARAM wParam, LPARAM) {
    if (DeferWhileRebuilding()) {
        return 0;
    }
    // The page's node for theme 12 is asked for as 12li, while AddNode passes the bare 12.
    Call(L"RemoveNode", {ScriptValue(std::to_wstring(static_cast<int>(wParam)) + L"li")});
    return 0;
}

LRESULT CMobileThemesHtml::OnSelectionMessage(WPARAM, LPARAM lParam) {
    Call(L"select_all", {ScriptValue(lParam != 0)});
    return 0;
}

LRESULT CMobileThemesHtml::OnRebuildMessage(WPARAM, LPARAM) {
    if (DeferWhileRebuilding()) {
        return 0;
    }
    DeviceOperationScope operation(kSourceName, __LINE__);
    if (!operation) {
        return 0;
    }
    // Set after both early returns; a return with the flag left on would defer later additions,
    // removals and rebuilds for good.
    rebuilding_ = true;
    Call(L"RemoveAllNodes", {});
    if (const auto model = ThemeModel::Existing()) {
        // The loop walks copies, so the model's data lock is not held during the script calls and
        // a theme freed meanwhile cannot pull an entry from under it.
        for (const ThemeEntry& theme : model->CurrentThemes()) {
            AddNode(theme);
        }
    }
    rebuilding_ = false;
    // Clearing the flag before posting lets the repeat start clean, and posting instead of calling
    // avoids nesting one rebuild in another.
    if (std::exchange(rebuildAgain_, false)) {
        ::PostMessage(GetSafeHwnd(), kRebuild, 0, 0);
    }
    return 0;
}

LRESULT CMobileThemesHtml::OnUninstallAskedMessage(WPARAM wParam, LPARAM) {
    OnExternalUnistallTheme(static_cast<int>(wParam));
    return 0;
}

// --- the page's calls -------------------------------------------------------------------

void CMobileThemesHtml::OnExternalTrackMenu() {
    POINT at{};
    GetCursorPos(&at);
    // The point keeps its zeros when GetCursorPos fails, and then no menu opens.
    if (at.x <= 0 || at.y <= 0) {
        return;
    }
    const auto model = ThemeModel::Existing();
    const bool reloading = model && model->IsReloadPending();
    const UINT chosen = TrackPopupMenu({{kUninstallCommand, L"卸载", false, false, reloading},
                                        {7190, L"", false, true, false},
                                        {kExportCommand, L"导出", false, false, false}},
                                       at, GetSafeHwnd());
    OnMenuCommand(chosen);
}

// Usage is recorded before the outcome is known, so an export refused by the operation scope is
// recorded too. An id other than the two commands does nothing.
void CMobileThemesHtml::OnMenuCommand(UINT id) {
    if (id == kUninstallCommand) {
        tlyo_record(kUsageUninstall);
        vexa::themes::UninstallSelectedThemes();
    } else if (id == kExportCommand) {
        tlyo_record(kUsageExport);
        DeviceOperationScope operation(kSourceName, __LINE__);
        if (operation) {
            vexa::themes::ExportSelectedThemes(GetSafeHwnd());
        }
    }
}

void CMobileThemesHtml::OnExternalUnistallTheme(int id) {
    tlyo_record(kUsageUninstall);
    const auto model = ThemeModel::Existing();
    // The question stands last in the condition, so the user is not asked when there is no model
    // or a reload is pending.
    if (!model || model->IsReloadPending() || !vexa::themes::ConfirmUninstall(1)) {
        return;
    }
    ActionParams params;
    params.SetInt("delete_theme_id", id);
    g_pActionManager.Post("Delete_Theme", &params);
}

void CMobileThemesHtml::OnExternalCheckboxClick(int state, int id) {
    ActionParams params;
    params.SetInt("click_theme_id", id);
    params.SetInt("click_theme_state", state);
    g_pActionManager.Post("select_one_theme", &params);
}
