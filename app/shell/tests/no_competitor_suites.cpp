// Linked into the test programs that open the main window: the window's competitor check
// sees a machine without competitor suites, whatever other tests run beside them.
#include <vector>

#include "app/shell/competitor_suites.h"

namespace {

const bool kQuietMachine = [] {
    vexa::shell::SetProcessLister([] { return std::vector<vexa::platform::ProcessEntry>{}; });
    return true;
}();

}  // namespace
