// The engine behind the LSYNC_ functions: one run of the synchronisation over the PC's contact
// store (see merrow.h for the rules).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "outside/merrow/merrow.h"

namespace merrow {

struct SyncParameters {
    int app = 0;
    int base = 0;
    int mode = 2;
    // The phone whose contacts are synchronised; links are kept per phone (none when empty).
    std::string phone;
};

struct SyncCallbacks {
    SyncContactCallback create;
    SyncContactCallback update;
    SyncCountCallback count;
};

// Runs one synchronisation of the phone's records with the store folder. False when the run
// was stopped by the count callback or could not read the folder.
bool RunSync(const std::string& folder, const SyncParameters& parameters,
             const std::vector<std::unique_ptr<TSyncPhoneBook>>& phoneMemory,
             const std::vector<std::unique_ptr<TSyncPhoneBook>>& toPc,
             const SyncCallbacks& callbacks);

}  // namespace merrow
