// Feeds arbitrary bytes to the skin engine as a skin's "config.xml". A description that
// loads can be asked for every layout and style it names; one that does not says why.
#include <unistd.h>

#include <QGuiApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "outside/qorvel/skin.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path folder = [] {
        const auto made = std::filesystem::temp_directory_path() /
                          ("skin_config_fuzz." + std::to_string(getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    const std::filesystem::path config = folder / "config.xml";
    std::ofstream(config, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    QString error;
    const std::shared_ptr<qorvel::Skin> skin =
        qorvel::Skin::Load(QString::fromStdString(config.string()), &error);
    if (!skin) {
        Check(!error.isEmpty());
        return 0;
    }
    for (const QString& name : skin->LayoutNames()) {
        Check(skin->Layout(name) != nullptr);
        skin->Resolve(name, qorvel::NodeState{});
    }
    return 0;
}
