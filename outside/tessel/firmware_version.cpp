/*
 * Splits a firmware version text into project, beta flag, numbers and date, and orders two such
 * results. Parsing works from left to right on a shrinking view: the project up to the first
 * underscore, an optional beta mark, then the numbers, and what the numbers leave must be empty or
 * a date. A comparison looks at numbers and then dates; the project and the beta flag play no
 * part.
 */
#include "outside/tessel/firmware_version.h"

#include <algorithm>

namespace vexa::tessel {
namespace {

constexpr std::size_t kMaxText = 128;
constexpr std::size_t kMaxProject = 32;
// Nine digits reach at most 999999999, which fits a 32-bit unsigned, so ReadNumbers needs no
// overflow check.
constexpr std::size_t kMaxDigits = 9;
constexpr std::size_t kDateDigits = 8;
constexpr std::string_view kBeta = "BETA_";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsProjectChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// "2.1.0" at the start of `text`, up to the first character that is neither a digit nor a dot
// between numbers; what is left stays in `text`.
bool ReadNumbers(std::string_view& text, std::vector<unsigned>& numbers) {
    while (true) {
        std::size_t digits = 0;
        unsigned value = 0;
        while (digits < text.size() && IsDigit(text[digits])) {
            if (digits == kMaxDigits) {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(text[digits] - '0');
            ++digits;
        }
        // No digit where a number is due: this refuses an empty text, "2..1" and the trailing dot
        // of "2.1.".
        if (digits == 0) {
            return false;
        }
        numbers.push_back(value);
        text.remove_prefix(digits);
        if (text.empty() || text.front() != '.') {
            return true;
        }
        text.remove_prefix(1);
    }
}

bool IsDate(std::string_view text) {
    return text.size() == kDateDigits && std::all_of(text.begin(), text.end(), IsDigit);
}

// "V2.1.0" or "V2.1.0_20140301" (the "V" optional when `bare`).
std::optional<FirmwareVersion> ReadVersionPart(std::string_view text, bool bare) {
    if (!text.empty() && text.front() == 'V') {
        text.remove_prefix(1);
    } else if (!bare) {
        return std::nullopt;
    }
    FirmwareVersion version;
    if (!ReadNumbers(text, version.numbers)) {
        return std::nullopt;
    }
    if (text.empty()) {
        return version;
    }
    if (bare || text.front() != '_' || !IsDate(text.substr(1))) {
        return std::nullopt;
    }
    version.date = std::string(text.substr(1));
    return version;
}

}  // namespace

std::optional<FirmwareVersion> ParseFirmwareVersion(std::string_view text) {
    if (text.size() > kMaxText) {
        return std::nullopt;
    }
    // A project cannot hold an underscore, so the first one ends it. "Z1_BETA_V2.2.0" gives "Z1"
    // and leaves "BETA_V2.2.0".
    const std::size_t underscore = text.find('_');
    if (underscore == 0 || underscore == std::string_view::npos || underscore > kMaxProject) {
        return std::nullopt;
    }
    const std::string_view project = text.substr(0, underscore);
    if (!std::all_of(project.begin(), project.end(), IsProjectChar)) {
        return std::nullopt;
    }
    std::string_view rest = text.substr(underscore + 1);
    const bool beta = rest.substr(0, kBeta.size()) == kBeta;
    if (beta) {
        rest.remove_prefix(kBeta.size());
    }
    auto version = ReadVersionPart(rest, false);
    if (version) {
        version->project = std::string(project);
        version->beta = beta;
    }
    return version;
}

std::optional<FirmwareVersion> ParseComparableVersion(std::string_view text) {
    if (auto whole = ParseFirmwareVersion(text)) {
        return whole;
    }
    // A failed whole parse may have been due to length alone, so the limit is tested again before
    // the bare form.
    if (text.size() > kMaxText) {
        return std::nullopt;
    }
    return ReadVersionPart(text, true);
}

int CompareVersions(const FirmwareVersion& a, const FirmwareVersion& b) {
    const std::size_t count = std::max(a.numbers.size(), b.numbers.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Numbers compare as values, so 2.10 is newer than 2.9, which a text comparison would
        // reverse.
        const unsigned left = i < a.numbers.size() ? a.numbers[i] : 0;
        const unsigned right = i < b.numbers.size() ? b.numbers[i] : 0;
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.date.empty() || b.date.empty()) {
        return 0;
    }
    // Parsed dates have eight digits, year first, so text order is date order.
    return a.date.compare(b.date) < 0 ? -1 : (a.date == b.date ? 0 : 1);
}

}  // namespace vexa::tessel
