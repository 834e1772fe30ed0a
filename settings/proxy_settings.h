// The proxy settings record of section [internet]: five keys read and written as one
// record. The password is stored protected for the current user.
#pragma once

#include "common/settings_records.h"
#include "settings/settings_file.h"

namespace vexa::settings {

// Fills the record from the file. 1 when filled, 0 when there is no path, a read fails or
// the record is null. A stored password that cannot be opened for this user reads as the
// empty password.
int ReadInternetSettings(const SettingsFile& file, InternetSettings* settings);

// Writes the five keys in order, stopping with 0 at the first write that fails.
int WriteInternetSettings(const SettingsFile& file, const InternetSettings* settings);

}  // namespace vexa::settings
