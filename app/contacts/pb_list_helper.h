// Fills the contact list with the contacts behind a node of the group tree, from the
// session's contact cache in its pinyin order: sets the caption to the node's name, adds the
// rows and chooses the current row. A fill runs on the user-interface thread, or on a worker
// that hands each step to the list's thread (UiThreadCall), so that no window is touched off
// that thread; the list is relaid out after the rows at positions 0, 9 and every multiple of
// 500, and the fill stops when the phone is disconnected.
#pragma once

#include <functional>

#include "app/contacts/contact_node_id.h"

class CPbListWnd;

namespace vexa {
class Contact;
class TContactSystem;
}  // namespace vexa

class CPbListHelper {
  public:
    static constexpr int kRelayoutEvery = 500;

    CPbListHelper(CPbListWnd* list, vexa::TContactSystem* contacts)
        : m_pList(list), m_pContacts(contacts) {}

    void Rebind(vexa::TContactSystem* contacts) { m_pContacts = contacts; }

    // Fills the list for the node and makes `select` (or the first row) the current row.
    void FillForNode(ContactNodeId id, vexa::Contact* select);
    // Empties the caption when the node holds no contacts now.
    void ResetCaptionIfEmpty(ContactNodeId id);
    // The contact of the last checked row, null when none.
    vexa::Contact* LastCheckedContact();

    // The contacts behind a node (0 for nodes without contacts) and the i-th of them.
    int ContactCount(ContactNodeId id);
    vexa::Contact* ContactAt(ContactNodeId id, int index);

  private:
    // Runs the step on the list's thread (directly when already there).
    void OnListThread(const std::function<void()>& step);
    bool FillRows(ContactNodeId id, vexa::Contact* select);

    CPbListWnd* m_pList;
    vexa::TContactSystem* m_pContacts;
};
