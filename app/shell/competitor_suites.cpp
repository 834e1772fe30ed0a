#include "app/shell/competitor_suites.h"

#include <algorithm>

namespace vexa::shell {

bool IsCompetitorSuiteAmong(const std::vector<platform::ProcessEntry>& processes) {
    return std::any_of(processes.begin(), processes.end(), [](const platform::ProcessEntry& p) {
        return std::find(std::begin(kCompetitorSuites), std::end(kCompetitorSuites), p.name) !=
               std::end(kCompetitorSuites);
    });
}

bool IsCompetitorSuiteRunning() {
    return IsCompetitorSuiteAmong(platform::ListProcesses());
}

}  // namespace vexa::shell
