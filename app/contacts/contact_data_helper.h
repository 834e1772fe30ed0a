// Stand-in for the contacts page's data operations, until they are built: the two that the
// page's node choice and save road call, the contacts behind a tree node and saving the
// contact shown in the editor. It holds the page's controls, none of them owned.
#pragma once

#include "app/contacts/contact_node_id.h"

class CContactEditCtrl;
class CGroupTreeDataSource;
class CPbListHelper;
class CPbListWnd;
class CVexaTreeCtrl;

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

class CContactDataHelper {
  public:
    // The string-table numbers of the save's failures.
    static constexpr unsigned kInvalidInput = 379;
    static constexpr unsigned kCreateFailed = 264;
    static constexpr unsigned kUpdateFailed = 265;
    // The count of a group that is not there.
    static constexpr int kUnknownGroupCount = 101;

    explicit CContactDataHelper(vexa::TContactSystem* contacts = nullptr) : m_pContacts(contacts) {}

    // The page's controls, once they exist.
    void SetControls(CVexaTreeCtrl* tree, CGroupTreeDataSource* source, CPbListWnd* list,
                     CPbListHelper* filler, CContactEditCtrl* editor);
    void Rebind(vexa::TContactSystem* contacts) { m_pContacts = contacts; }

    // The number of contacts behind a tree node.
    int GetNodeContactCount(ContactNodeId id);

    // Stores the editor's contact: an update of the contact it shows, else a new contact.
    // 0 with *stored set, or the failure text's number with *stored null. Runs on the save
    // worker; what it changes of the windows goes through the list's thread.
    unsigned SaveEditedContact(vexa::Contact** stored);

  private:
    vexa::TContactSystem* m_pContacts;
    CVexaTreeCtrl* m_pTree = nullptr;
    CGroupTreeDataSource* m_pSource = nullptr;
    CPbListWnd* m_pList = nullptr;
    CPbListHelper* m_pFiller = nullptr;
    CContactEditCtrl* m_pEditor = nullptr;
};
