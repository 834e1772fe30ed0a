/*
 * Fills the contact list with the contacts of a chosen tree node. FillForNode clears the list,
 * works out the caption and hands over to FillRows, which adds the rows in batches and stops
 * between two batches when the device is gone. The rows come from ContactCount and ContactAt,
 * which have to map a node id to the same source. During a fill the list is touched only in steps
 * run through OnListThread, while the connection check lies between those steps.
 */
#include "app/contacts/pb_list_helper.h"

#include <algorithm>
#include <string>

#include "app/contacts/pb_list_wnd.h"
#include "app/ui/phone_session_queries.h"
#include "app/ui/string_table.h"
#include "common/connection_manager.h"
#include "common/contact_group.h"
#include "common/contact_system.h"
#include "common/device_info_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "outside/jotter/jotter.h"

namespace node = contact_node;

namespace {

constexpr wchar_t kSourceName[] = L"PbListHelper";

struct NodeCaption {
    ContactNodeId id;
    UINT text;
};
// kSim1 is absent because its caption depends on the number of SIMs, and groups are absent because
// they use their own name. FillForNode handles both.
constexpr NodeCaption kCaptions[] = {
    {node::kAllContacts, 346}, {node::kPhoneMemory, 347},   {node::kSim2, 745},
    {node::kFavorites, 271},   {node::kUngrouped, 272},     {node::kAllCalls, 715},
    {node::kMissedCalls, 716}, {node::kReceivedCalls, 717}, {node::kDialledCalls, 718},
};
constexpr UINT kSimText = 348;
constexpr UINT kSim1Text = 744;

// Nodes a fill leaves alone: the two roots and ids no node has.
bool IsIgnoredNode(ContactNodeId id) {
    // For these ids FillForNode returns with the list as it was, whereas kNone clears it.
    return id == node::kCallRecordRoot || id == node::kContactsRoot || id == -21 || id == -1024;
}

// A missing bridge, session or device info counts as a single SIM phone.
bool IsDualSimPhone() {
    vexa::IConnectionManager* bridge = korGetBridge();
    vexa::TSession* session = bridge ? bridge->GetSession() : nullptr;
    vexa::TDeviceInfoSystem* info = session ? session->GetDeviceInfoSystem() : nullptr;
    return info && info->IsDualSim();
}

// Each text must take an int, a wide string and an int in this order, because FillRows passes the
// same arguments whichever one is returned.
const char* MissingContactText(ContactNodeId id) {
    switch (id) {
        case node::kAllContacts:
        case node::kPhoneMemory:
            return "[CPbListHelper] get phone contact failed. index=%d.(%ls:%d)";
        case node::kSim1:
        case node::kSim2:
            return "[CPbListHelper] get sim contact failed. index=%d.(%ls:%d)";
        case node::kFavorites:
            return "[CPbListHelper] get favorite contact failed. index=%d.(%ls:%d)";
        case node::kUngrouped:
            return "[CPbListHelper] get none group contact failed. index=%d.(%ls:%d)";
        default:
            return "[CPbListHelper] get group contact failed. index=%d.(%ls:%d)";
    }
}

// The last row of the batch that starts at `first`: rows 0 and 9 and every multiple of 500
// end a batch, after which the list is relaid out.
int BatchEnd(int first, int count) {
    // For 1200 contacts the batches are 0, 1 to 9, 10 to 500, 501 to 1000 and 1001 to 1199.
    int end = 0;
    if (first == 0) {
        end = 0;
    } else if (first <= 9) {
        end = 9;
    } else {
        // Rounds up to the next multiple: with 500, a first row of 10 gives 509 / 500 = 1 and so
        // 500, and 501 gives 1000.
        end = (first + CPbListHelper::kRelayoutEvery - 1) / CPbListHelper::kRelayoutEvery *
              CPbListHelper::kRelayoutEvery;
    }
    // Cuts the final batch at the last contact, so 1500 becomes 1199 when there are 1200.
    return std::min(end, count - 1);
}

}  // namespace

// Must choose the same source for an id as ContactAt, since FillRows uses this count as the bound
// for the indexes it asks for.
int CPbListHelper::ContactCount(ContactNodeId id) {
    if (!m_pContacts) {
        return 0;
    }
    switch (id) {
        case node::kAllContacts:
            return m_pContacts->GetContactCount(vexa::contact_store_all);
        case node::kPhoneMemory:
            return m_pContacts->GetContactCount(vexa::contact_store_phone);
        case node::kSim1:
            return m_pContacts->GetContactCount(vexa::contact_store_sim1);
        case node::kSim2:
            return m_pContacts->GetContactCount(vexa::contact_store_sim2);
        case node::kFavorites:
            return m_pContacts->GetFavoriteCount();
        case node::kUngrouped:
            return m_pContacts->GetUngroupedCount();
        default:
            break;
    }
    if (!node::IsGroupNode(id)) {
        return 0;
    }
    // The id sign-extended, as the tree binds it.
    vexa::Group* group = m_pContacts->FindGroupById(static_cast<std::uint64_t>(std::int64_t{id}));
    // A group id that is no longer found counts as empty.
    return group ? group->GetContactCount() : 0;
}

// May return null even for an index below the count, and callers have to allow for it.
vexa::Contact* CPbListHelper::ContactAt(ContactNodeId id, int index) {
    if (!m_pContacts) {
        return nullptr;
    }
    switch (id) {
        case node::kAllContacts:
            return m_pContacts->GetContact(vexa::contact_store_all, index);
        case node::kPhoneMemory:
            return m_pContacts->GetContact(vexa::contact_store_phone, index);
        case node::kSim1:
            return m_pContacts->GetContact(vexa::contact_store_sim1, index);
        case node::kSim2:
            return m_pContacts->GetContact(vexa::contact_store_sim2, index);
        case node::kFavorites:
            return m_pContacts->GetFavoriteContact(index);
        case node::kUngrouped:
            return m_pContacts->GetUngroupedContact(index);
        default:
            break;
    }
    vexa::Group* group =
        node::IsGroupNode(id)
            ? m_pContacts->FindGroupById(static_cast<std::uint64_t>(std::int64_t{id}))
            : nullptr;
    return group ? group->GetContact(index) : nullptr;
}

void CPbListHelper::OnListThread(const std::function<void()>& step) {
    // The steps capture the caller's locals by reference and FillRows reads results from them
    // afterwards, so Invoke has to finish the step before it returns.
    m_pList->UiCall().Invoke(step);
}

// Without a contact to select, the first row becomes the current one.
void CPbListHelper::FillForNode(ContactNodeId id, vexa::Contact* select) {
    if (!m_pList || IsIgnoredNode(id)) {
        return;
    }
    if (id == node::kNone) {
        OnListThread([this] { m_pList->Clear(); });
        return;
    }
    // Stays empty for an id with neither a table entry nor a name, and the list is then given a
    // null caption.
    std::wstring caption;
    for (const NodeCaption& each : kCaptions) {
        if (each.id == id) {
            caption = LoadResString(each.text);
        }
    }
    if (id == node::kSim1) {
        caption = LoadResString(IsDualSimPhone() ? kSim1Text : kSimText);
    }
    vexa::Group* group = nullptr;
    if (node::IsGroupNode(id) && m_pContacts) {
        // Sign extension keeps negative ids intact in 64 bits: -2 becomes 0xFFFFFFFFFFFFFFFE, not
        // 0x00000000FFFFFFFE.
        group = m_pContacts->FindGroupById(static_cast<std::uint64_t>(std::int64_t{id}));
        const wchar_t* name = group ? group->GetName() : nullptr;
        caption = name ? name : L"";
    }
    // Runs before the early return below, so a call record node or a vanished group still clears
    // the rows of the previous node.
    OnListThread([this, &caption] {
        m_pList->Clear();
        m_pList->SetCaption(caption.empty() ? nullptr : caption.c_str());
    });
    if (node::IsCallRecordNode(id) || (node::IsGroupNode(id) && !group)) {
        return;
    }
    FillRows(id, select);
}

// Returns false when the device disconnected during the fill, true when it got to the end.
bool CPbListHelper::FillRows(ContactNodeId id, vexa::Contact* select) {
    const int count = ContactCount(id);
    // Stays 0 when the wanted contact is not met, and that 0 is then passed on as the current row.
    PbRow selectRow = 0;
    int selectIndex = -1;
    for (int first = 0; first < count;) {
        const int last = BatchEnd(first, count);
        // The batch bounds are copied, while the selection is captured by reference so that it
        // carries over from one batch to the next.
        OnListThread([&, first, last] {
            for (int i = first; i <= last; ++i) {
                vexa::Contact* contact = ContactAt(id, i);
                if (!contact) {
                    LOG_Error(MissingContactText(id), i, kSourceName, __LINE__);
                    continue;
                }
                const PbRow row = m_pList->AddContactRow(contact);
                if (!row) {
                    continue;
                }
                // A wanted contact is matched by pointer, so it must be the very object the
                // contact system returns, not a copy.
                if (select ? contact == select : i == 0) {
                    selectRow = row;
                    // Left at -1 when no contact was asked for, so the step after the loop does
                    // not scroll.
                    selectIndex = select ? i : -1;
                }
            }
            m_pList->RefreshRows();
        });
        // A disconnect stops the fill with the rows so far and no current row.
        if (!IsDeviceConnected()) {
            return false;
        }
        first = last + 1;
    }
    OnListThread([&] {
        m_pList->SetCurrentAfterFill(selectRow);
        if (selectIndex >= 0) {
            m_pList->RefreshRows();
            // Puts the chosen row at the top: index 12 scrolls down by twelve row heights.
            m_pList->SetScrollPosition(selectIndex * CPbListWnd::kRowHeight);
        }
        m_pList->RefreshRows();
    });
    return true;
}

void CPbListHelper::ResetCaptionIfEmpty(ContactNodeId id) {
    // The count is asked for last, only for ids that can have contacts at all.
    const bool none = IsIgnoredNode(id) || id == node::kNone || node::IsCallRecordNode(id) ||
                      ContactCount(id) == 0;
    if (none && m_pList) {
        OnListThread([this] { m_pList->SetCaption(nullptr); });
    }
}

vexa::Contact* CPbListHelper::LastCheckedContact() {
    // The emptiness check also guards the call to back() below, which is undefined on an empty
    // container.
    if (!m_pList || m_pList->CheckedRows().empty()) {
        return nullptr;
    }
    return m_pList->ContactOfRow(m_pList->CheckedRows().back());
}
