/*
 * Turns a click on the ring button into a ring path. ChooseContactRing first lets ShowRingMenu
 * fill a RingChoice, then either hands over the path of a ring already on the phone or has
 * UploadLocalRing send a local file from a worker thread while a modal dialog waits. The ring
 * system is looked up anew for the menu and for the upload, since the session may be gone by then.
 * The caller's path is written only when the choice succeeds.
 */
#include "app/contacts/contact_ring_chooser.h"

#include "app/ui/animate_dialog.h"
#include "app/ui/combo_popup_list.h"
#include "app/ui/common_util.h"
#include "app/ui/message_box.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/ring.h"
#include "common/ring_system.h"
#include "common/session.h"
#include "outside/tallyo/tallyo.h"
#include "platform/ui/file_dialog.h"

namespace {

constexpr UINT kDefaultRingText = 185;
constexpr UINT kListFailedText = 231;
constexpr UINT kLocalRingText = 232;
constexpr UINT kPickTitle = 233;
constexpr UINT kOpenFailedText = 234;
constexpr UINT kUploadCaption = 235;
constexpr UINT kUploadTip = 236;
constexpr UINT kUploadFailedText = 255;
constexpr int kUsagePhoneRing = 202;
constexpr int kUsageLocalRing = 203;
// Must equal IDOK, because UploadLocalRing compares the dialog's result with that; with another
// value a finished upload would be reported as failed.
constexpr int kUploaded = 1;
constexpr int kUploadFailed = 2;

// Null when there is no bridge, no session or no ring system, so callers test one pointer.
vexa::TRingSystem* CurrentRingSystem() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    return session ? session->GetRingSystem() : nullptr;
}

class DesktopRingFileChooser : public IRingFileChooser {
  public:
    bool PickLocalRingFile(CWnd*, std::wstring& path) override {
        std::vector<std::wstring> paths;
        if (!GetOpenFileNames(LoadResString(kPickTitle),
                              {{L"Audio Files(*.mp3;*.wma)", L"*.mp3;*.wma"}}, false, paths) ||
            paths.empty()) {
            return false;
        }
        path = paths.front();
        return true;
    }
};

// What the user chose in the drop-down.
struct RingChoice {
    bool localFile = false;
    std::wstring path;
};

bool ShowRingMenu(const RECT& button, RingChoice& choice) {
    vexa::TRingSystem* rings = CurrentRingSystem();
    if (!rings) {
        return false;
    }
    if (!rings->ListAll()) {
        ShowMessageBoxById(0, kListFailedText, MB_OK);
        return false;
    }
    CVexaComboPopupList menu;
    menu.AddItem(LoadResString(kLocalRingText), kRingMenuLocalFile);
    menu.AddItem(LoadResString(kDefaultRingText), kRingMenuDefault);
    std::vector<std::wstring> paths;
    for (int i = 0; i < rings->GetCount(); ++i) {
        const vexa::Ring* ring = rings->GetAt(i);
        const wchar_t* full = ring ? ring->GetFullPath() : nullptr;
        // A missing ring or path still takes a slot, which keeps paths in step with the item
        // numbers.
        paths.emplace_back(full ? full : L"");
        // Numbers 0 and 1 belong to the fixed items, so the ring at index 3 becomes item 5 and is
        // found again as paths[5 - 2].
        menu.AddItem(CCommonUtil::GetFileTitle(paths.back()), i + 2);
    }
    menu.m_nMaxRows = kRingMenuRows;
    menu.m_bFitWidth = TRUE;
    menu.m_nMinWidth = button.Width();
    const int chosen = menu.TrackPopup(button.left, button.Width(), button.bottom, FALSE);
    if (chosen < 0) {
        return false;
    }
    choice.localFile = chosen == kRingMenuLocalFile;
    // The default item, number 1, skips this and leaves the path empty, which is how the default
    // ring is expressed.
    if (chosen >= 2 && static_cast<std::size_t>(chosen - 2) < paths.size()) {
        choice.path = paths[static_cast<std::size_t>(chosen - 2)];
    }
    return true;
}

bool UploadLocalRing(CWnd* editor, std::wstring& path, IRingFileChooser& chooser) {
    std::wstring local;
    if (!chooser.PickLocalRingFile(editor, local)) {
        return false;
    }
    if (!CCommonUtil::FileExists(local) || CCommonUtil::IsFileInUse(local)) {
        ShowMessageBoxById(0, kOpenFailedText, MB_OK, editor);
        return false;
    }
    CAnimateDialog dialog(editor);
    dialog.m_strTitle = LoadResString(kUploadCaption);
    dialog.SetTipText(LoadResString(kUploadTip) + L"...");
    std::wstring uploaded;
    INT_PTR result = 0;
    {
        WorkerTask worker([&dialog, &local, &uploaded] {
            // Without this wait a quick failure, such as a missing session, could call Close
            // before the dialog is up.
            dialog.m_hShownEvent.Wait();
            int outcome = kUploadFailed;
            vexa::Ring* ring = nullptr;
            if (vexa::TRingSystem* rings = CurrentRingSystem();
                rings && rings->UploadRing(local.c_str(), &ring) && ring) {
                const wchar_t* full = ring->GetFullPath();
                uploaded = full ? full : L"";
                outcome = kUploaded;
            }
            dialog.Close(outcome);
        });
        worker.Start();
        result = dialog.DoModal();
    }
    // Covers the worker's failure code as well as a dialog ended in some other way; path keeps its
    // old value in both cases.
    if (result != IDOK) {
        ShowMessageBoxById(0, kUploadFailedText, MB_OK, editor);
        return false;
    }
    path = uploaded;
    return true;
}

}  // namespace

IRingFileChooser& PlatformRingFileChooser() {
    // Built on the first call and kept until the program ends, so the reference used as default
    // argument stays valid.
    static DesktopRingFileChooser chooser;
    return chooser;
}

bool ChooseContactRing(const RECT& ringButton, CWnd* editor, std::wstring& path,
                       IRingFileChooser& chooser) {
    RingChoice choice;
    if (!ShowRingMenu(ringButton, choice)) {
        return false;
    }
    if (choice.localFile) {
        // Recorded before the file is picked, so a cancelled or failed upload counts too.
        tlyo_record(kUsageLocalRing);
        return UploadLocalRing(editor, path, chooser);
    }
    tlyo_record(kUsagePhoneRing);
    path = choice.path;
    return true;
}
