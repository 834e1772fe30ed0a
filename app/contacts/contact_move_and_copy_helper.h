// Copies or moves contacts into one storage of the phone: phone memory (0), SIM or SIM 1 (1)
// or SIM 2 (2). A SIM keeps only a name and numbers, so a phone contact becomes one SIM
// contact per number, its full name cut to what a SIM takes; a move deletes the source
// contact once all its copies are stored. The work runs on a worker behind a cancellable
// progress dialog; the result is told afterwards while the phone is still connected.
#pragma once

#include <string>
#include <vector>

class CContactDataHelper;
class CVexaProgressDlg;

namespace vexa {
class Contact;
class TContactSystem;
struct tagCONTACT_FORMATED_NAME;
}  // namespace vexa

class CContactMoveAndCopyHelper {
  public:
    // The contacts a SIM card holds.
    static constexpr int kSimCapacity = 250;

    // True when at least one contact was copied or moved. Returns after the dialog closed.
    bool Run(std::vector<vexa::Contact*> contacts, CContactDataHelper* owner, int targetStorage,
             bool move);

    // The SIM entries the contacts need: one per number, one for a named contact without
    // numbers.
    static int SimEntriesNeeded(const std::vector<vexa::Contact*>& contacts);

    int DoneCount() const { return m_nDone; }
    int FailedCount() const { return m_nFailed; }

  private:
    bool CheckSimSpace();
    bool ConfirmLossOfFields();
    void WorkerMain(CVexaProgressDlg& dialog);
    void CopyAll(CVexaProgressDlg& dialog);
    bool HandleOne(vexa::Contact* contact);
    // A SIM contact to the phone or to the other SIM: its name parts and first number.
    bool CopySimContact(vexa::Contact* contact);
    bool CopyPhoneContactToSim(vexa::Contact* contact);
    bool CreateSimEntryPerNumber(vexa::Contact* contact, const std::wstring& name);
    bool CreateNameOnlySimEntry(const std::wstring& name);
    // Stores a new contact with the name parts and number (none when empty) in the target
    // storage; frees it when it is not stored.
    bool StoreNew(vexa::tagCONTACT_FORMATED_NAME& nameParts, const std::wstring& number);
    // A move's last step: the source goes once its copies are stored.
    bool DeleteSourceOfMove(vexa::Contact* contact);

    std::vector<vexa::Contact*> m_contacts;
    CContactDataHelper* m_pOwner = nullptr;
    vexa::TContactSystem* m_pContacts = nullptr;
    unsigned char m_nTarget = 0;
    bool m_bMove = false;
    int m_nDone = 0;
    int m_nFailed = 0;
};
