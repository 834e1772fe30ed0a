/*
 * Runs a copy or move in two threads: Run checks SIM space and asks about lost fields on the
 * caller's thread, then shows a modal progress dialog while WorkerMain goes through the contacts.
 * CopyAll hands each contact outside the target storage to HandleOne, which picks the route by
 * source storage, and both routes store through StoreNew and end in DeleteSourceOfMove. The worker
 * alone writes the two counters while it runs; Run resets them before and reads them after. One
 * contact counts once, however many SIM entries it became.
 */
#include "app/contacts/contact_move_and_copy_helper.h"

#include <chrono>
#include <thread>

#include "app/contacts/contact_data_helper.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/string_table.h"
#include "app/ui/worker_task.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "korlib/text/contact_char_rules.h"
#include "outside/jotter/jotter.h"

namespace {

constexpr UINT kSimFullText = 624;
constexpr UINT kCopyLossText = 436;
constexpr UINT kMoveLossText = 437;
constexpr UINT kMovingTitle = 431;
constexpr UINT kCopyingTitle = 432;
constexpr UINT kCopiedText = 433;
constexpr UINT kMovedText = 434;
constexpr UINT kMoveFailedText = 1175;
constexpr UINT kCopyFailedText = 1176;
constexpr int kWorkerStartDelayMs = 100;

vexa::TSession* CurrentSession() {
    vexa::IConnectionManager* bridge = korGetBridge();
    return bridge ? bridge->GetSession() : nullptr;
}

bool SessionConnected() {
    vexa::TSession* session = CurrentSession();
    return session && session->IsConnected();
}

bool IsSim(int storage) {
    return storage == vexa::contact_store_sim1 || storage == vexa::contact_store_sim2;
}

// Each pass replaces the first placeholder left, so a takes the first and b the second: a text
// with "%d of %d" and the values 247 and 250 gives "247 of 250". With a single placeholder, b goes
// unused.
std::wstring Format(UINT id, int a, int b = 0) {
    std::wstring text = LoadResString(id);
    for (int value : {a, b}) {
        if (const auto at = text.find(L"%d"); at != std::wstring::npos) {
            text.replace(at, 2, std::to_wstring(value));
        }
    }
    return text;
}

}  // namespace

// A contact with three numbers needs 3, a named one without numbers 1, one with neither 0:
// together 4.
int CContactMoveAndCopyHelper::SimEntriesNeeded(const std::vector<vexa::Contact*>& contacts) {
    int needed = 0;
    for (vexa::Contact* contact : contacts) {
        const int numbers = contact->GetPhoneCount();
        needed += numbers > 0 ? numbers : (contact->GetFullName().empty() ? 0 : 1);
    }
    return needed;
}

bool CContactMoveAndCopyHelper::Run(std::vector<vexa::Contact*> contacts, CContactDataHelper* owner,
                                    int targetStorage, bool move) {
    m_contacts = std::move(contacts);
    m_pOwner = owner;
    m_pContacts = owner ? owner->Contacts() : nullptr;
    m_nTarget = static_cast<unsigned char>(targetStorage);
    m_bMove = move;
    m_nDone = 0;
    m_nFailed = 0;
    if (!m_pContacts) {
        return false;
    }
    // The space check comes first, so nobody is asked about lost fields when the entries do not
    // fit. A phone target skips both.
    if (IsSim(m_nTarget) && (!CheckSimSpace() || !ConfirmLossOfFields())) {
        return false;
    }
    CVexaProgressDlg dialog(nullptr);
    dialog.m_strTitle = LoadResString(move ? kMovingTitle : kCopyingTitle);
    dialog.m_bCancellable = 1;
    {
        // The inner scope destroys the task before the counters are read and before the dialog it
        // refers to goes.
        WorkerTask worker([this, &dialog] { WorkerMain(dialog); });
        worker.Start();
        dialog.DoModal();
        dialog.m_hReadyEvent.Set();  // a dialog that never opened releases the worker
    }
    if (m_nDone > 0) {
        m_pOwner->RefreshAfterCopyOrMove(move);
    }
    std::wstring result = Format(move ? kMovedText : kCopiedText, m_nDone);
    if (m_nFailed > 0) {
        result += L"\r\n" + Format(move ? kMoveFailedText : kCopyFailedText, m_nFailed);
    }
    if (SessionConnected()) {
        ShowMessageBox(L"", result.c_str(), MB_OK);
    }
    return m_nDone > 0;
}

bool CContactMoveAndCopyHelper::CheckSimSpace() {
    const int inUse = m_pContacts->GetContactCount(m_nTarget);
    // With 247 in use, 3 entries are left: a need of 3 passes, a need of 4 is refused.
    if (kSimCapacity - inUse >= SimEntriesNeeded(m_contacts)) {
        return true;
    }
    ShowMessageBox(L"", Format(kSimFullText, inUse, kSimCapacity).c_str(), MB_OK);
    return false;
}

bool CContactMoveAndCopyHelper::ConfirmLossOfFields() {
    return ShowMessageBoxById(0, m_bMove ? kMoveLossText : kCopyLossText, MB_YESNO,
                              AfxGetMainWnd()) == IDYES;
}

void CContactMoveAndCopyHelper::WorkerMain(CVexaProgressDlg& dialog) {
    // Nothing is reported to the dialog before it is ready.
    dialog.m_hReadyEvent.Wait();
    std::this_thread::sleep_for(std::chrono::milliseconds(kWorkerStartDelayMs));
    CopyAll(dialog);
    // Sorted also after a cancel or a lost connection, since contacts stored until then stay.
    // PostEnd comes last, so the dialog is not told to close before both lists are in order.
    m_pContacts->SortContacts(vexa::contact_list_all, nullptr);
    m_pContacts->SortContacts(vexa::contact_list_ungrouped, nullptr);
    dialog.PostEnd(IDOK);
}

void CContactMoveAndCopyHelper::CopyAll(CVexaProgressDlg& dialog) {
    const UINT total = static_cast<UINT>(m_contacts.size());
    for (std::size_t i = 0; i < m_contacts.size(); ++i) {
        dialog.SetProgress(static_cast<UINT>(i), total, 1);
        vexa::Contact* contact = m_contacts[i];
        // Already in the target: neither done nor failed. If this holds for all contacts, Run
        // returns false.
        if (contact->GetStorage() == m_nTarget) {
            continue;
        }
        if (HandleOne(contact)) {
            ++m_nDone;
        } else {
            ++m_nFailed;
            // One failure does not end the run while the phone is connected; without a connection
            // the remaining contacts are left uncounted.
            if (!SessionConnected()) {
                return;
            }
        }
        // Looked at between contacts, so a cancel does not leave one with part of its numbers
        // copied.
        if (dialog.m_bCancelRequested) {
            return;
        }
    }
}

// CopyAll has skipped contacts that are in the target already, so a phone contact arriving here is
// bound for a SIM.
bool CContactMoveAndCopyHelper::HandleOne(vexa::Contact* contact) {
    return contact->GetStorage() == vexa::contact_store_phone ? CopyPhoneContactToSim(contact)
                                                              : CopySimContact(contact);
}

bool CContactMoveAndCopyHelper::StoreNew(vexa::tagCONTACT_FORMATED_NAME& nameParts,
                                         const std::wstring& number) {
    vexa::Contact* made = m_pContacts->NewContact();
    if (!made) {
        LOG_Error("[CContactMoveAndCopyHelper] new failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    made->SetStorage(m_nTarget);
    made->SetformatedName(&nameParts);
    if (!number.empty()) {
        made->AddPhone(vexa::phone_mobile, L"", number.c_str(), nullptr);
    }
    // Until CreateContact succeeds, the new object belongs to this method.
    if (!m_pContacts->CreateContact(made)) {
        LOG_Error("[CContactMoveAndCopyHelper] CreateContact failed.%s:%d", __FILE__, __LINE__);
        delete made;
        return false;
    }
    return true;
}

bool CContactMoveAndCopyHelper::DeleteSourceOfMove(vexa::Contact* contact) {
    if (!m_bMove) {
        return true;
    }
    // A source that stays on the phone was not moved, even though its copy was stored.
    if (!m_pContacts->DeleteContact(contact)) {
        LOG_Error("[CContactMoveAndCopyHelper] DeleteContact failed.%s:%d", __FILE__, __LINE__);
        return false;
    }
    return true;
}

bool CContactMoveAndCopyHelper::CopySimContact(vexa::Contact* contact) {
    vexa::tagCONTACT_FORMATED_NAME name;
    contact->GetformatedName(&name);
    vexa::PhoneItem* first = contact->GetPhone(0);
    // Only the first number goes along; a contact without one is stored with its name alone.
    const std::wstring number = first && first->GetNumber() ? first->GetNumber() : L"";
    if (!StoreNew(name, number)) {
        return false;
    }
    return DeleteSourceOfMove(contact);
}

bool CContactMoveAndCopyHelper::CopyPhoneContactToSim(vexa::Contact* contact) {
    const std::wstring name = CutToSimName(contact->GetFullName());
    const bool stored = contact->GetPhoneCount() > 0 ? CreateSimEntryPerNumber(contact, name)
                                                     : CreateNameOnlySimEntry(name);
    return stored && DeleteSourceOfMove(contact);
}

bool CContactMoveAndCopyHelper::CreateSimEntryPerNumber(vexa::Contact* contact,
                                                        const std::wstring& name) {
    for (int i = 0; i < contact->GetPhoneCount(); ++i) {
        vexa::PhoneItem* phone = contact->GetPhone(i);
        const std::wstring number = phone && phone->GetNumber() ? phone->GetNumber() : L"";
        vexa::tagCONTACT_FORMATED_NAME parts;
        parts.givenName = name;
        // Stops at the first number that is not stored. Entries made before it stay on the SIM,
        // and the false result keeps the source.
        if (!StoreNew(parts, CutToSimNumber(number))) {
            return false;
        }
    }
    return true;
}

bool CContactMoveAndCopyHelper::CreateNameOnlySimEntry(const std::wstring& name) {
    if (name.empty()) {
        return true;
    }
    vexa::tagCONTACT_FORMATED_NAME parts;
    parts.givenName = name;
    return StoreNew(parts, L"");
}
