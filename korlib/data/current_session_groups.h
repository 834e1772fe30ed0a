// The groups against which the exported contact readers resolve membership rows: those
// of the contact system of the connection manager's current session.
#pragma once

#include "korlib/data/contact_records.h"

GroupLookup CurrentSessionGroups();
