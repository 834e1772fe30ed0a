#include "outside/tallyo/upload_address.h"

#include <strings.h>

#include <fstream>
#include <string_view>

namespace vexa::tallyo {
namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string ReadUploadAddress(const std::string& settingsPath) {
    std::ifstream in(settingsPath);
    std::string line;
    bool inUploadSection = false;
    while (std::getline(in, line)) {
        const std::string_view text = Trim(line);
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            inUploadSection = SameName(Trim(text.substr(1, text.size() - 2)), "upload");
            continue;
        }
        const auto equals = text.find('=');
        if (inUploadSection && equals != std::string_view::npos &&
            SameName(Trim(text.substr(0, equals)), "Address")) {
            return std::string(Trim(text.substr(equals + 1)));
        }
    }
    return {};
}

}  // namespace vexa::tallyo
