// What the contacts page's group tree holds: the contacts root with all contacts, phone
// memory, the SIM cards the phone has, favourites, ungrouped contacts and one row per group,
// the add-group row, and the call-record root with its four kinds; and the contact count
// behind each row, refreshed after every change. It reads only the session's contact cache
// and SIM layout; it sends nothing to the phone.
#pragma once

#include <string>

#include "app/contacts/contact_node_id.h"

class CVexaTreeCtrl;
class IPlugin;

namespace vexa {
class Group;
class TContactSystem;
}  // namespace vexa

class CGroupTreeDataSource {
  public:
    explicit CGroupTreeDataSource(vexa::TContactSystem* contacts = nullptr)
        : m_pContacts(contacts) {}

    void SetTree(CVexaTreeCtrl* tree) { m_pTree = tree; }
    // The contact system of a new session (null without one).
    void Rebind(vexa::TContactSystem* contacts);

    // Fills the cleared tree once the contact data is loaded and selects the row of `select`;
    // nothing without a session.
    void Build(ContactNodeId select);
    // A row for a group created after the build, just before the add-group row.
    void AddGroupNode(vexa::Group* group);
    // Shows the group's current name and count.
    void UpdateGroupNode(ContactNodeId id);
    // A row for every cached group that has none.
    void AddMissingGroupNodes();

    void RefreshAllCounts();
    void RefreshAllContactsCount();
    void RefreshPhoneCount();
    void RefreshSim1Count();
    void RefreshSim2Count();
    void RefreshFavoriteCount();
    void RefreshUngroupedCount();
    void RefreshGroupCounts();

    // The count text of a row: "(n)".
    static std::wstring CountText(int count);
    IPlugin* LastNodeMarker() const { return m_pLastNode; }

  private:
    // Replaces the count of the row bound to `id`, keeping its name; nothing when no row is.
    void SetNodeCount(ContactNodeId id, int count);
    IPlugin* AddItem(IPlugin* after, ContactNodeId id, const std::wstring& name, int count);
    IPlugin* AddGroupItem(IPlugin* after, vexa::Group* group);
    void RefreshSimCounts();
    // The SIM cards whose rows the tree shows: 0 none, 1 SIM (1), 2 SIM 2, 3 both.
    static int SimMask(bool* dualSim);

    CVexaTreeCtrl* m_pTree = nullptr;
    vexa::TContactSystem* m_pContacts = nullptr;
    IPlugin* m_pLastNode = nullptr;
};
