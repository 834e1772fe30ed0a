// Other makers' phone suites that disturb the phone link when they run beside this one. The
// running processes are only looked at (their executable names in /proc): nothing is sent to
// them and nothing is changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/process.h"

namespace vexa::shell {

// The executable names looked for, compared whole and case-sensitively.
inline constexpr std::string_view kCompetitorSuites[] = {"91 PC Suite.exe", "wandoujia2.exe",
                                                         "QQPhoneManager.exe"};

// Whether one of the processes runs a competitor suite.
bool IsCompetitorSuiteAmong(const std::vector<platform::ProcessEntry>& processes);
// The same for the processes running now.
bool IsCompetitorSuiteRunning();

}  // namespace vexa::shell
