// The program's own update: asks libVernix whether the update manifest lists a newer version,
// keeps a found one in the new-version mark ([config] HaveNewVersion) and "NewVerInfo.ot",
// offers it (CUpdateSoftwareDlg) and starts the updater Renovix, after which the program
// ends. At start-up (automatic update on) the check runs in the background, or, when an
// earlier check found a newer version, at once with the offer before the main window; on the
// user's request behind a wait dialog that can be cancelled.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/window_types.h"

class CAnimateDialog;
class CWnd;

namespace vexa::shell {

// What one check fills in.
struct UpdateCheckRequest {
    void* owner = nullptr;
    CAnimateDialog* dialog = nullptr;  // the manual check's wait dialog, else null
    int result = 0;                    // the libVernix status
    std::wstring newVersion;           // for a newer version only
    std::wstring description;
};

// [config] UpdateUrl, else the download server followed by the suite's manifest path.
std::wstring UpdateManifestAddress();

// The proxy of the check and the updater: the system proxy with the stored account and
// password ("account:password" when either is set) when the proxy usage is 1, else none.
struct UpdateProxy {
    std::wstring server;
    std::wstring credentials;
};
UpdateProxy CurrentUpdateProxy();

// One check on the calling thread; ends the wait dialog (OK for a newer version, 0 for any
// other result, cancel when the user asked for it).
void RunUpdateCheck(UpdateCheckRequest& request);

// How Renovix is started: its arguments, and the credentials as the first line of its
// standard input ("-U -"), never on its command line.
struct UpdaterLaunch {
    std::vector<std::string> arguments;
    std::optional<std::string> input;
};
UpdaterLaunch MakeUpdaterLaunch(const std::string& updaterPath, const std::wstring& version,
                                const std::wstring& manifest, const std::string& programFolder,
                                const UpdateProxy& proxy);

class ZunariaUpdate {
  public:
    virtual ~ZunariaUpdate() = default;

    // 1 when the updater was started and the program must end now, else 0.
    int CheckAtStartup(void* owner);
    // 1 when the updater was started and the main window was told to close, else 0.
    int CheckManually(CWnd* owner);
    // Starts Renovix beside the program without waiting for it. False, after message 737,
    // when it is missing or cannot be started.
    bool StartUpdater();

    // The main window that the background check tells of its result, once it exists.
    static void SetMainWindow(HWND window);
    // Ends the background check's wait and joins it (at exit, before the window goes).
    static void JoinBackgroundCheck();

  private:
    int CheckAndOfferNow();
    void StartBackgroundCheck();
};

}  // namespace vexa::shell
