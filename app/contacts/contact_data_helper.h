// The contacts page's changes to the phone's contacts and groups: deleting the checked
// contacts, taking them out of a group or out of the favourites, giving them a new set of
// groups, creating, editing and deleting groups, one favourite on or off, saving the contact
// shown in the editor, and copy or move between phone memory and the SIM cards. Every change
// goes through the session's contact system and then brings the tree's counts, the list and
// the editor up to date. Long changes run on a worker behind a modal progress or wait dialog;
// the worker reaches the windows only through the list's thread call. The page calls these
// on the user-interface thread while it holds the device-operation guard. It holds the
// page's controls, none of them owned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/contacts/contact_node_id.h"

class CContactEditCtrl;
class CGroupTreeDataSource;
class CPbListHelper;
class CPbListWnd;
class CVexaProgressDlg;
class CVexaTreeCtrl;
class CWnd;

namespace vexa {
class Contact;
class Group;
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
    // Contacts per delete request of a phone service above version 1.
    static constexpr std::size_t kDeleteBatch = 10;
    // A group name longer than this is cut in the confirmation text.
    static constexpr std::size_t kShownGroupNameMax = 10;

    explicit CContactDataHelper(vexa::TContactSystem* contacts = nullptr) : m_pContacts(contacts) {}

    // The page's window and controls, once they exist.
    void SetPage(CWnd* page) { m_pPage = page; }
    void SetControls(CVexaTreeCtrl* tree, CGroupTreeDataSource* source, CPbListWnd* list,
                     CPbListHelper* filler, CContactEditCtrl* editor);
    void Rebind(vexa::TContactSystem* contacts) { m_pContacts = contacts; }
    vexa::TContactSystem* Contacts() const { return m_pContacts; }

    // Deletes the checked contacts after asking; the number of checked contacts that were
    // not deleted (all of them when the user says no or no phone is connected).
    int DeleteSelectedContacts();
    // Takes the checked contacts out of the group, after asking.
    void RemoveSelectedFromGroup(ContactNodeId group);
    // Takes the checked contacts out of the favourites, after asking.
    void RemoveSelectedFromFavorites();
    // Lets the user tick groups and gives every checked contact exactly those.
    void ChangeGroupsOfSelected();

    // Stores a new group made by the contact system's NewGroup; the caller frees it on
    // false.
    bool CreateGroup(vexa::Group* group, const std::wstring& name, const unsigned char* icon,
                     unsigned iconSize);
    // Renames a group; a picture only when bytes are given (else it keeps its icon).
    bool UpdateGroup(ContactNodeId group, const std::wstring& name, const unsigned char* icon,
                     unsigned iconSize);
    // Deletes a group and its tree node; a selected group gives way to all contacts.
    bool DeleteGroup(ContactNodeId group);

    // Stores the editor's contact: an update of the contact it shows, else a new contact.
    // 0 with *stored set, or the failure text's number with *stored null. Runs on the save
    // worker; what it changes of the windows goes through the list's thread.
    unsigned SaveEditedContact(vexa::Contact** stored);

    // One favourite on or off, on the user-interface thread.
    bool AddToFavorites(vexa::Contact* contact);
    bool RemoveFromFavorites(vexa::Contact* contact);

    // Copies or moves the checked contacts into the storage (0 phone, 1 SIM 1, 2 SIM 2).
    void CopyOrMoveSelected(int targetStorage, bool move);
    // After at least one contact was copied or moved: counts, and the list where needed.
    void RefreshAfterCopyOrMove(bool move);

    // The same-name merge: contained contacts are merged automatically, the other same-name
    // groups go to the hand merge.
    void MergeSameNameContacts();
    // One group's automatic merges; the number done. Merged contacts join the group's end;
    // members a failed commit deleted leave it.
    int MergeGroupAutomatically(std::vector<vexa::Contact*>& group);
    // Stores the union, then deletes the sources in order; true when all of that worked.
    // The sources that were deleted are added to `deleted`.
    bool CommitMerge(vexa::Contact* merged, const std::vector<vexa::Contact*>& sources,
                     std::vector<vexa::Contact*>& deleted);
    // The groups that are left, with the text so far.
    void RunHandMerge(const std::wstring& text, std::vector<std::vector<vexa::Contact*>>& groups);

    // The number of contacts behind a tree node.
    int GetNodeContactCount(ContactNodeId id);
    // Unchecks the select-all box when the selected node holds no contact now.
    void ResetSelectAllIfNodeEmpty();

    // The group name as the confirmation shows it: at most 10 characters, then "...".
    static std::wstring ShortGroupName(const std::wstring& name);
    // The text with its first "%d" replaced by the number and its first "%s" by the text.
    static std::wstring FormatText(const std::wstring& pattern, int number,
                                   const std::wstring& text = {});

    // For tests: runs on the delete worker after each contact it took, before it reads the
    // cancel flag (the argument counts the contacts taken so far).
    std::function<void(std::size_t taken)> m_itemTakenHook;

  private:
    struct DeleteRun;

    // A checked row and its contact.
    struct SelectedItem {
        int row;  // a PbRow
        vexa::Contact* contact;
    };
    // The checked rows that have a contact, in the order of the checks.
    std::vector<SelectedItem> SelectedItems();
    std::vector<vexa::Contact*> SelectedContacts();
    // Runs the step on the list's thread (directly without a list).
    void OnListThread(const std::function<void()>& step);
    void RefreshAllCounts();
    // The editor back to its empty layout, nothing modified.
    void ResetEditor();
    ContactNodeId SelectedNodeId() const;
    void FillListForNode(ContactNodeId id);

    void DeleteWorker(CVexaProgressDlg& dialog, DeleteRun& run);
    void DeleteOneByOne(CVexaProgressDlg& dialog, DeleteRun& run);
    void DeleteInBatches(CVexaProgressDlg& dialog, DeleteRun& run);

    CWnd* m_pPage = nullptr;
    vexa::TContactSystem* m_pContacts;
    CVexaTreeCtrl* m_pTree = nullptr;
    CGroupTreeDataSource* m_pSource = nullptr;
    CPbListWnd* m_pList = nullptr;
    CPbListHelper* m_pFiller = nullptr;
    CContactEditCtrl* m_pEditor = nullptr;
};
