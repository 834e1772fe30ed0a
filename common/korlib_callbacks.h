// Callback types through which the device library reports to the main program. Each is
// called on the thread named where it is registered or passed.
#pragma once

#include <cstdint>

// Progress of a file transfer over the debug bridge, called on the transferring thread
// after every piece: total and done in bytes, user as given with the call. Returning false
// cancels the transfer.
using ProgressCallback = bool (*)(std::int64_t total, std::int64_t done, void* user);
