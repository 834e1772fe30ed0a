// The maker's phones whose firmware reports a project number in place of the model name
// under which the firmware interface knows them.
#pragma once

#include <string>

namespace vexa::notice {

// The model name for a project text that is a known project number (without regard to
// case); the text itself otherwise.
std::wstring MapProjectAlias(const std::wstring& project);

}  // namespace vexa::notice
