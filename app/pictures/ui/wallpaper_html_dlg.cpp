/*
 * Answers the web view's question about each main-frame navigation in two passes. The first pass
 * refuses an unknown address and hands it to a worker; the worker's outcome returns as a window
 * message through OnProbeDone to OnProbeAnswer. That either enters the address in letThrough_ and
 * navigates again, so that the second pass succeeds, or turns it into a download task, or drops
 * it. The worker holds copies and touches no member, and the outcome record changes owner together
 * with the message.
 */
#include "app/pictures/ui/wallpaper_html_dlg.h"

#include <QString>
#include <QUrl>

#include <memory>

#include "app/apps/store/package_source.h"
#include "app/pictures/online/download_link.h"
#include "app/pictures/online/link_probe.h"
#include "app/ui/action_manager.h"
#include "app/ui/action_params.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "outside/jotter/jotter.h"
#include "platform/base/text_compare.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tray_icon.h"
#include "platform/web/remote_html_view.h"
#include "settings/QLM.h"

using vexa::pictures::DownloadKind;
using vexa::pictures::DownloadLink;
using vexa::pictures::ProbeResult;
using vexa::pictures::ProbeVerdict;

namespace {

const DialogTemplate kPageTemplate{WS_CHILD | WS_VISIBLE, 0, 0, L""};
constexpr UINT kRefreshText = 757;
constexpr UINT kNetworkFailureText = 1391;
constexpr UINT kInvalidLinkText = 1392;

struct ProbeOutcome {
    std::wstring address;
    ProbeResult result;
    bool userStarted;
};

// The getter reports failure with 0, and the caller then gets an empty string whatever the buffer
// holds.
std::wstring ReadSetting(int (*get)(wchar_t*, int)) {
    wchar_t buffer[1024] = L"";
    return get(buffer, 1024) ? std::wstring(buffer) : std::wstring();
}

std::string Narrow(const std::wstring& text) {
    return vexa::text::WideToUtf8(text);
}

// The "://" is part of the comparison, so a scheme that merely begins with "http" does not match.
bool IsHttpAddress(const std::wstring& address) {
    return vexa::text::StartsWithIgnoringCase(address, L"http://") ||
           vexa::text::StartsWithIgnoringCase(address, L"https://");
}

void ShowFailure(UINT textId) {
    ShowMessageBox(L"", LoadResString(textId).c_str(), MB_OK);
}

void PostDownloadTask(const std::wstring& address, const DownloadLink& link, const wchar_t* type,
                      std::int32_t length) {
    ActionParams params;
    params.SetString("internet_uri", address);
    params.SetString("task_name", link.name);
    params.SetString("task_ext", link.ext);
    params.SetString("task_type", type);
    params.SetInt("file_size", length);
    g_pActionManager.Post("add_network_task", &params);
}

}  // namespace

CWallpaperHtmlDlg::CWallpaperHtmlDlg()
    : CDialog(kPageTemplate, nullptr),
      probe_([](const std::string& address) { return vexa::pictures::ProbeLink(address); }) {}

// The window goes first, while the members its handlers use still exist. The members follow in
// reverse order, so probes_ is the first of them to go.
CWallpaperHtmlDlg::~CWallpaperHtmlDlg() {
    if (GetSafeHwnd()) {
        DestroyWindow();
    }
}

const MessageMap* CWallpaperHtmlDlg::GetMessageMap() const {
    static const MessageMap map{CDialog::GetMessageMap(),
                                {
                                    OnMessage(kProbeDone, &CWallpaperHtmlDlg::OnProbeDone),
                                }};
    return &map;
}

BOOL CWallpaperHtmlDlg::CreateChild(CWnd* parent) {
    if (!parent || !CreateEx(0, L"#32770", L"", kPageTemplate.style, RECT{0, 0, 10, 10},
                             parent->GetSafeHwnd(), 0)) {
        return FALSE;
    }
    // CreateEx makes a plain window of the dialog class and does not send this message itself.
    // SendMessage returns only after it is handled, so the view exists when CreateChild returns.
    SendMessage(WM_INITDIALOG, 0, 0);
    return TRUE;
}

BOOL CWallpaperHtmlDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    view_ = new vexa::web::RemoteHtmlView();
    view_->setAcceptDrops(false);
    // Set before NavigateToSite below, so that even the first load is put to OnBeforeNavigate.
    view_->SetNavigationDecider(
        [this](const vexa::web::NavigationRequest& request) {
            return OnBeforeNavigate(request.url, request.mainFrame, request.userStarted,
                                    request.redirect);
        },
        true);
    view_->SetContextMenuHandler([this](POINT cursor) { ShowContextMenu(cursor); });
    view_->Embed(GetWidget());
    NavigateToSite();
    return TRUE;
}

void CWallpaperHtmlDlg::NavigateToSite() {
    // Read again at each call, so a refresh picks up a changed setting.
    siteUrl_ = ReadSetting(QLM_GetWallpaperSiteUrl);
    // The browser may report the address percent-encoded: a path part "a b" comes back as "a%20b".
    // Without this second form IsStartAddress would miss it and the site's own start page would be
    // probed.
    siteUrlEncoded_ =
        QUrl(QString::fromStdWString(siteUrl_)).toString(QUrl::FullyEncoded).toStdWString();
    if (siteUrl_.empty()) {
        LOG_Error("[CWallpaperHtmlDlg] WallpaperSiteUrl is not set.%s:%d", __FILE__, __LINE__);
        return;
    }
    if (view_) {
        view_->Navigate(siteUrl_);
    }
}

bool CWallpaperHtmlDlg::IsStartAddress(const std::wstring& address) const {
    // With no start address set, nothing may count as one, not even an empty address.
    return !siteUrl_.empty() && (vexa::text::EqualsIgnoringCase(address, siteUrl_) ||
                                 vexa::text::EqualsIgnoringCase(address, siteUrlEncoded_));
}

bool CWallpaperHtmlDlg::IsAllowedHost(const std::wstring& address) const {
    return vexa::pictures::IsAllowedDownloadHost(address, ReadSetting(QLM_GetWallpaperSiteHosts),
                                                 siteUrl_);
}

bool CWallpaperHtmlDlg::OnBeforeNavigate(const std::wstring& address, bool mainFrame,
                                         bool userStarted, bool redirect) {
    if (!IsHttpAddress(address)) {
        LOG_Error("[CWallpaperHtmlDlg] A navigation that is not http or https was refused: %s",
                  Narrow(address).c_str());
        return false;
    }
    // Frames leave before userLoad_ is touched, so a frame that loads in between does not use up
    // the mark that belongs to the main frame's redirect.
    if (!mainFrame) {
        return true;
    }
    // Where the server sends a load that the user started, the user is still going.
    userStarted = userStarted || (redirect && userLoad_);
    // The mark serves just the next main-frame request. Example: a clicked link A is let through
    // and sets it; the server redirects to B, which is therefore probed as started by the user,
    // and the mark is down again. A later script navigation gains nothing from it.
    userLoad_ = false;
    if (IsStartAddress(address)) {
        return true;
    }
    // One entry pays for one request: it is erased on use, so the next visit to the same address
    // is probed afresh. The flag must be read before the erase, which ends the iterator.
    const auto passed = letThrough_.find(address);
    if (passed != letThrough_.end()) {
        userLoad_ = passed->second;
        letThrough_.erase(passed);
        return true;
    }
    // The browser wants its answer now and the probe takes time, so the navigation is refused here
    // and, if need be, repeated by OnProbeAnswer.
    StartProbe(address, userStarted);
    return false;
}

void CWallpaperHtmlDlg::StartProbe(const std::wstring& address, bool userStarted) {
    const HWND window = GetSafeHwnd();
    // Everything is captured by value, the probe function too, because the worker runs while the
    // UI thread may change the members.
    probes_.Start([window, address, userStarted, probe = probe_] {
        auto outcome = std::make_unique<ProbeOutcome>(
            ProbeOutcome{address, probe(Narrow(address)), userStarted});
        // A page that is gone refuses the message; the record then stays here.
        if (::PostMessage(window, kProbeDone, 0, reinterpret_cast<LPARAM>(outcome.get()))) {
            // Once posted, the record belongs to OnProbeDone, which may already have freed it;
            // release() only gives up the pointer and does not touch the record.
            outcome.release();
        }
    });
}

LRESULT CWallpaperHtmlDlg::OnProbeDone(WPARAM, LPARAM lParam) {
    // Takes the record back into ownership, so it is freed however the handling below ends.
    const std::unique_ptr<ProbeOutcome> outcome(reinterpret_cast<ProbeOutcome*>(lParam));
    if (outcome) {
        OnProbeAnswer(outcome->address, outcome->result, outcome->userStarted);
    }
    return 0;
}

void CWallpaperHtmlDlg::OnProbeAnswer(const std::wstring& address, const ProbeResult& result,
                                      bool userStarted) {
    const ProbeVerdict verdict = vexa::pictures::JudgeProbe(result);
    if (verdict == ProbeVerdict::kFollow) {
        // The entry must be there before Navigate, which leads back to OnBeforeNavigate. Without
        // it the address would be probed again, judged the same and so on without end.
        letThrough_.emplace(address, userStarted);
        if (view_) {
            view_->Navigate(address);
        }
        return;
    }
    if (verdict == ProbeVerdict::kOther) {
        LOG_Error(
            "Can't download. It's content_type is neither of image/jpeg \t\t\t\tor "
            "application/vnd.android.package-archive....url:%s.",
            Narrow(address).c_str());
        return;
    }
    // From here on the answer is a download. The user's click matters only now: a page that is
    // merely followed needs none, but its flag was kept in letThrough_ for a redirect.
    if (!userStarted) {
        LOG_Error("[CWallpaperHtmlDlg] No download that the user did not start...url:%s",
                  Narrow(address).c_str());
        return;
    }
    if (!IsAllowedHost(address)) {
        LOG_Error("[CWallpaperHtmlDlg] No download from a host that is not allowed...url:%s",
                  Narrow(address).c_str());
        return;
    }
    // Whatever verdict is not handled by name ends in the package branch, so a new ProbeVerdict
    // value needs its own case before this line.
    if (verdict == ProbeVerdict::kWallpaper) {
        AddWallpaperTask(address, result.contentLength);
    } else {
        AddPackageTask(address, result.contentLength);
    }
}

// Checks neither the click nor the host; OnProbeAnswer does both before it calls. True means that
// a task was posted.
bool CWallpaperHtmlDlg::AddWallpaperTask(const std::wstring& address, std::int32_t length) {
    const std::string url = Narrow(address);
    const DownloadLink link = vexa::pictures::ReadDownloadLink(address, DownloadKind::kWallpaper);
    if (link.problem == DownloadLink::kNoQuery) {
        ShowFailure(kNetworkFailureText);
        LOG_Error("Failed to download picture...Parameter is NULL...url:%s", url.c_str());
        return false;
    }
    // Comes after the query check, since without a query there is no id to compare, and before the
    // check for missing values, so that a repeated click on a broken link does not bring up
    // another message box.
    if (recent_.IsRepeatedClick(link.id)) {
        return false;
    }
    if (link.problem == DownloadLink::kMissingValues) {
        ShowFailure(kInvalidLinkText);
        LOG_Error("Failed to download AndriodWallpaper picture...url:%s", url.c_str());
        LOG_Error("Failed to download AndriodWallpaper picture...imgid:%s",
                  Narrow(link.id).c_str());
        LOG_Error("Failed to download AndriodWallpaper picture...name:%s",
                  Narrow(link.name).c_str());
        LOG_Error("Failed to download AndriodWallpaper picture...ext:%s", Narrow(link.ext).c_str());
        return false;
    }
    PostDownloadTask(address, link, L"wallpaper", length);
    return true;
}

// Goes through the same checks in the same order as AddWallpaperTask, with the user's consent as
// the last step, so nobody is asked about a link that would be turned down anyway.
bool CWallpaperHtmlDlg::AddPackageTask(const std::wstring& address, std::int32_t length) {
    const std::string url = Narrow(address);
    const DownloadLink link = vexa::pictures::ReadDownloadLink(address, DownloadKind::kPackage);
    if (link.problem == DownloadLink::kNoQuery) {
        ShowFailure(kNetworkFailureText);
        LOG_Error("Failed to download apk...Parameter is NULL...url:%s", url.c_str());
        return false;
    }
    if (recent_.IsRepeatedClick(link.id)) {
        return false;
    }
    if (link.problem == DownloadLink::kMissingValues) {
        ShowFailure(kInvalidLinkText);
        LOG_Error("Failed to download AndriodWallpaper apk...url:%s\n", url.c_str());
        LOG_Error("Failed to download AndriodWallpaper apk...apkid:%s\n", Narrow(link.id).c_str());
        LOG_Error("Failed to download AndriodWallpaper apk...name:%s\n", Narrow(link.name).c_str());
        return false;
    }
    // The app goes to the phone as soon as it is downloaded: the user says yes first.
    if (!vexa::apps::store::ConfirmPackageSource(address)) {
        return false;
    }
    PostDownloadTask(address, link, L"package", length);
    return true;
}

void CWallpaperHtmlDlg::ShowContextMenu(POINT cursor) {
    if (cursor.x <= 0 || cursor.y <= 0) {
        return;
    }
    // The menu opens one pixel right of and below the pointer: 200, 300 gives 201, 301. The chosen
    // command comes back to this window, in OnCommand.
    TrackPopupMenu({MenuCommand{kRefreshCommand, LoadResString(kRefreshText)}},
                   POINT{cursor.x + 1, cursor.y + 1}, GetSafeHwnd());
}

BOOL CWallpaperHtmlDlg::OnCommand(WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == kRefreshCommand) {
        // A refresh starts over: links clicked before count as new, and unused entries in
        // letThrough_ can no longer let an address pass without a probe. Probes still running are
        // not stopped, and their answers are handled as usual.
        recent_.Clear();
        letThrough_.clear();
        NavigateToSite();
    }
    return TRUE;
}
