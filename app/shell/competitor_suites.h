// Other makers' phone suites that disturb the phone link when they run beside this one. The
// running processes are only looked at (their executable names in /proc): nothing is sent to
// them and nothing is changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/process.h"

namespace vexa::shell {

// The executable names looked for, compared whole and case-sensitively.
inline constexpr std::string_view kCompetitorSuites[] = {"91 PC Suite.exe", "wandoujia2.exe",
                                                         "QQPhoneManager.exe"};

// Where the check takes the running processes from.
using ProcessLister = std::function<std::vector<platform::ProcessEntry>()>;

// Whether one of the processes runs a competitor suite.
bool IsCompetitorSuiteAmong(const std::vector<platform::ProcessEntry>& processes);
// The same for the processes running now, as the process lister gives them.
bool IsCompetitorSuiteRunning();
// Replaces the process lister (an empty one: the machine's, platform::ListProcesses), so
// that a test sees only the processes it names, whatever else runs on the machine.
void SetProcessLister(ProcessLister lister);

}  // namespace vexa::shell
