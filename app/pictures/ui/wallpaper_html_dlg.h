// CWallpaperHtmlDlg: the online wallpaper site of the pictures page, in the remote web view
// (no bridge into the program). It opens the site's start address (the setting
// `WallpaperSiteUrl`) and probes every other address the page navigates to before the
// browser may follow it: the navigation is refused at once and the probe runs on a worker;
// a link that does not answer 200 is then navigated to again and let through, a JPEG link
// becomes a wallpaper download task and an Android package link a package task, and any other
// 200 answer is logged and not followed. A download comes only from a link the user clicked
// (a navigation of the page's own script never makes one, platform/web/user_gesture.h), only
// from the hosts the settings allow, and a package only once the user agreed to install an
// app from outside the store. Addresses that are not http or https are refused, in frames
// too; frames are not probed.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/pictures/online/probe_answer.h"
#include "app/pictures/online/recent_requests.h"
#include "app/ui/worker_group.h"
#include "platform/ui/dialog.h"

namespace vexa::web {
class RemoteHtmlView;
}

class CWallpaperHtmlDlg : public CDialog {
  public:
    static constexpr UINT kRefreshCommand = 7652;
    static constexpr UINT kProbeDone = WM_USER + 241;
    using ProbeFunction = std::function<vexa::pictures::ProbeResult(const std::string& address)>;

    CWallpaperHtmlDlg();
    ~CWallpaperHtmlDlg() override;

    // Makes the page as a frameless child of the parent and opens the site.
    BOOL CreateChild(CWnd* parent);
    vexa::web::RemoteHtmlView* View() const { return view_; }
    // The start address as last read from the settings.
    std::wstring SiteUrl() const { return siteUrl_; }
    // Tests put in a probe of their own; set before navigations start.
    void SetProbe(ProbeFunction probe) { probe_ = std::move(probe); }

    // The browser's question before it goes to an address: true lets it go on. `userStarted`:
    // the user clicked the link; `redirect`: the server sent the page's load on to it, which
    // then stays the user's when the load was.
    bool OnBeforeNavigate(const std::wstring& address, bool mainFrame, bool userStarted = false,
                          bool redirect = false);
    // What a finished probe of the address makes of it (UI thread).
    void OnProbeAnswer(const std::wstring& address, const vexa::pictures::ProbeResult& result,
                       bool userStarted);
    // The "刷新" menu at the pointer (screen coordinates); none at x or y of 0 or less.
    void ShowContextMenu(POINT cursor);
    bool AddWallpaperTask(const std::wstring& address, std::int32_t length);
    bool AddPackageTask(const std::wstring& address, std::int32_t length);

  protected:
    BOOL OnInitDialog() override;
    // Every command is handled here: Enter and Esc never close the page.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnProbeDone(WPARAM, LPARAM lParam);
    void NavigateToSite();
    bool IsStartAddress(const std::wstring& address) const;
    void StartProbe(const std::wstring& address, bool userStarted);
    bool IsAllowedHost(const std::wstring& address) const;

    vexa::web::RemoteHtmlView* view_ = nullptr;  // owned by the dialog's widget
    std::wstring siteUrl_;
    std::wstring siteUrlEncoded_;  // as the browser writes it
    ProbeFunction probe_;
    vexa::pictures::RecentRequests recent_;
    // Addresses whose probe said "not a download", with whether the user started them: the
    // browser's next request for each goes through.
    std::multimap<std::wstring, bool> letThrough_;
    // The main frame's load that was let through was started by the user.
    bool userLoad_ = false;
    WorkerGroup probes_;  // last: joined before the rest goes
};
