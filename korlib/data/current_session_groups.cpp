#include "korlib/data/current_session_groups.h"

GroupLookup CurrentSessionGroups() {
    // The connection manager does not hold sessions yet, so there is no contact system to
    // ask: an empty lookup drops every membership row, as it must without a session.
    return {};
}
