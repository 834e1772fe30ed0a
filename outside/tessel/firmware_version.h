// Firmware version texts as tessel.h describes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::tessel {

struct FirmwareVersion {
    std::string project;  // empty for a bare version
    bool beta = false;
    std::vector<unsigned> numbers;
    std::string date;  // empty when the text carries none
};

// A whole version text ("Z1_V2.1.0_20140301"); nothing when it breaks the grammar.
std::optional<FirmwareVersion> ParseFirmwareVersion(std::string_view text);
// A whole version text, or a bare "V2.1.0" / "2.1.0".
std::optional<FirmwareVersion> ParseComparableVersion(std::string_view text);
// Negative, 0 or positive as `a` is older than, equal to or newer than `b`.
int CompareVersions(const FirmwareVersion& a, const FirmwareVersion& b);

}  // namespace vexa::tessel
