// The Outlook contact synchronisation of the contacts page: the phone's contacts handed to the
// synchronisation engine (libMerrow) behind a progress dialog, phone contacts created and
// updated through the engine's callbacks, the final report, and the PC application opened on
// the view button. The contacts page creates it on its stack with the session's contact
// store and runs SyncOutlookContacts inside its device-operation guard.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "outside/merrow/merrow.h"
#include "platform/base/win_types.h"

class CVexaProgressDlg;

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

// What the option dialog hands back.
struct SyncOptions {
    bool confirmed = false;
    int syncApp = 1;
    int syncBase = 0;
    int syncMode = 2;
};

class CSyncContact {
  public:
    // Asks the user for the options; given whether Outlook itself can be used. The default
    // runs the option dialog.
    using OptionChooser = std::function<SyncOptions(int outlookSupported)>;

    explicit CSyncContact(vexa::TContactSystem* store, OptionChooser chooser = {});

    // The chosen sync mode, or -1 when the engine did not start or the options were
    // cancelled. The page reloads its contacts on 0 and 2.
    int SyncOutlookContacts(const std::vector<vexa::Contact*>& contacts);

    // The engine's callbacks.
    int CreatePhoneContactFromSync(TSyncPhoneBook* record);
    int UpdatePhoneContactFromSync(TSyncPhoneBook* record);
    int OnPhoneBookCount(CVexaProgressDlg* dlg, int total, int done);

    // Opens the PC contact store's folder in the desktop's file manager; a failure is logged.
    static void StartMailProgram(int syncApp);
    // "Outlook" for 0, "Windows Mail" for 1, empty otherwise.
    static std::wstring SyncAppName(int syncApp);

    // The last counts the engine reported.
    int Total() const { return total_; }
    int Done() const { return done_; }

  private:
    void SyncContactsWorker(CVexaProgressDlg* dlg, const std::vector<vexa::Contact*>& contacts,
                            int syncApp, int syncMode);
    // False when the connection was lost (the dialog is then ended with IDCANCEL).
    bool HandOver(CVexaProgressDlg* dlg, vexa::Contact* contact, bool phoneMemory, UINT index,
                  UINT count);
    void ReportPhoneBookCount(CVexaProgressDlg* dlg, int total, int done);

    vexa::TContactSystem* store_;
    OptionChooser chooser_;
    std::atomic<int> total_{0};
    std::atomic<int> done_{0};
    int syncApp_ = -1;
};

// Runs the option dialog (CSyncOptionDlg) and reads its values.
SyncOptions RunSyncOptionDialog(int outlookSupported);
