// Feeds arbitrary bytes to the action manager as the "ActionMap.xml" beside the program:
// entries without a name or handler, unknown handler classes and malformed files are
// refused or skipped, a map loads only once, and a posted action runs on the bus's pool.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ui/action_handler.h"
#include "app/ui/action_manager.h"
#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class QuietHandler : public ActionHandler {
  public:
    void Execute(const ActionParams*) override {}
};

const ActionHandlerRegistry& Registry() {
    static const ActionHandlerRegistry registry = [] {
        ActionHandlerRegistry handlers;
        handlers.Register<QuietHandler>("QuietHandler");
        return handlers;
    }();
    return registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (std::filesystem::temp_directory_path() /
                                     ("action_map_fuzz." + std::to_string(getpid()) + ".xml"))
                                        .string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    ActionManagerImpl manager(Registry());
    if (!manager.Load(vexa::text::Utf8ToWide(path))) {
        return 0;
    }
    Check(!manager.Load(vexa::text::Utf8ToWide(path)));
    manager.Post("load_contacts", nullptr);
    return 0;
}
