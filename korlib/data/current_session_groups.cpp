#include "korlib/data/current_session_groups.h"

#include "common/contact_system.h"
#include "korlib/connect/session_impl.h"
#include "korlib/data/current_session_target.h"

GroupLookup CurrentSessionGroups() {
    TSessionImpl* session = CurrentSessionOfManager();
    vexa::TContactSystem* contacts = session ? session->GetContactSystem() : nullptr;
    if (!contacts) {
        return {};  // drops every membership row, as it must without a session
    }
    return [contacts](std::uint64_t id) { return contacts->FindGroupById(id); };
}
