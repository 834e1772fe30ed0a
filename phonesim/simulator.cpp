/*
 * Puts the simulator together and controls its lifetime. The constructor settles the root folder,
 * builds the file tree on it, links the tree to the store and registers the modules; Start then
 * fills a sample phone's files before the channel opens, so that no request can arrive ahead of
 * them.
 */
#include "phonesim/simulator.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "phonesim/modules/built_in_modules.h"

namespace vexa::phonesim {

namespace {

std::filesystem::path MakeTemporaryFolder() {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/phonesim-files-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data())) {
        throw std::system_error(errno, std::generic_category(), "no folder for the phone's files");
    }
    return pattern;
}

}  // namespace

PhoneSimulator::OwnedFolder::~OwnedFolder() {
    // The path is empty when the caller named a folder, which is therefore left alone.
    if (!path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
}

PhoneSimulator::PhoneSimulator(SimulatorOptions options)
    : options_(std::move(options)), protocol_(handlers_, store_, log_, faults_) {
    if (options_.fileRoot.empty()) {
        ownedRoot_.path = MakeTemporaryFolder();
        options_.fileRoot = ownedRoot_.path;
    }
    files_ = std::make_unique<PhoneFileTree>(options_.fileRoot);
    store_.files = files_.get();
    RegisterBuiltInModules(handlers_);
}

PhoneSimulator::~PhoneSimulator() {
    Stop();
}

bool PhoneSimulator::Start() {
    if (store_.IsSamplePhone()) {
        files_->FillSample();
    }
    return protocol_.Start(options_.address, options_.protocolPort);
}

void PhoneSimulator::Stop() {
    discovery_.Stop();
    protocol_.Stop();
}

}  // namespace vexa::phonesim
