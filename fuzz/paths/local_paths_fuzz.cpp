// Feeds arbitrary bytes to LocalNameFromOutside and JoinUnder and checks that every accepted
// name is one plain component and every accepted path stays under its root.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/safe_paths.h"

namespace {

// A root that does not exist, so that only the text decides.
constexpr std::string_view kRoot = "/nonexistent-fuzz-root/box";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool IsPlainComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.size() <= vexa::platform::kMaxLocalNameBytes &&
           name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto name = vexa::platform::LocalNameFromOutside(bytes)) {
        Check(IsPlainComponent(*name));
        Check(bytes.size() >= name->size() && bytes.substr(bytes.size() - name->size()) == *name);
    }

    if (const auto path = vexa::platform::JoinUnder(std::string(kRoot), bytes)) {
        Check(path->size() > kRoot.size() + 1 && path->compare(0, kRoot.size(), kRoot) == 0 &&
              (*path)[kRoot.size()] == '/');
        std::string_view rest = std::string_view(*path).substr(kRoot.size() + 1);
        for (;;) {
            const std::size_t slash = rest.find('/');
            Check(IsPlainComponent(rest.substr(0, slash)));
            if (slash == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(slash + 1);
        }
    }
    return 0;
}
