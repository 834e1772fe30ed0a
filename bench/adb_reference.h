// The outside reference of the benchmarks that move a phone's data: the same bytes through
// Debian's "adb pull" and "adb push", from and to a simulated phone behind a private adb
// server. The phone's "/" is a folder of the caller's; the server's key files go under $HOME,
// so make it inside a TempFolders scope, on the main thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "phonesim/adb/adb_device.h"
#include "phonesim/adb/simulated_phone.h"
#include "testsupport/adb_server.h"

namespace vexa::bench {

class AdbReference {
  public:
    explicit AdbReference(std::filesystem::path phoneRoot)
        : phoneRoot_(std::move(phoneRoot)), phone_(phoneRoot_), device_(phone_) {
        std::filesystem::create_directories(phoneRoot_);
        ready_ = server_.Start() && device_.Start() &&
                 server_.Query("host:connect:" + device_.serial()) &&
                 vexa::test::WaitForAdbState(server_.Port(), device_.serial(), "device",
                                             std::chrono::seconds(20));
    }

    bool ready() const { return ready_; }

    // Puts a copy of the folder's files on the phone, then "adb pull"s them into a new folder
    // beside it; the pull's wall time in milliseconds, or a negative value when it failed.
    // Both copies are gone afterwards.
    double PullCopyOfMs(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        const std::string onPhone = NextPhoneFolder();
        const fs::path host = phoneRoot_ / fs::path(onPhone).relative_path();
        fs::create_directories(host);
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                fs::copy_file(entry.path(), host / entry.path().filename());
            }
        }
        const fs::path pulled = folder.string() + "-pulled";
        const double took = RunMs({"pull", onPhone, pulled.string()});
        fs::remove_all(host);
        fs::remove_all(pulled);
        return took;
    }

    // "adb push"es the folder's files to a new folder of the phone, which is gone afterwards;
    // as PullCopyOfMs.
    double PushMs(const std::filesystem::path& folder) {
        const std::string onPhone = NextPhoneFolder();
        const double took = RunMs({"push", folder.string(), onPhone});
        std::filesystem::remove_all(phoneRoot_ / std::filesystem::path(onPhone).relative_path());
        return took;
    }

  private:
    std::string NextPhoneFolder() { return "/sdcard/bench-" + std::to_string(++folders_); }

    double RunMs(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-s", device_.serial()});
        const auto start = std::chrono::steady_clock::now();
        const auto result = server_.RunClient(std::move(args), 600000);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        return result.Succeeded() ? took.count() : -1;
    }

    std::filesystem::path phoneRoot_;
    vexa::test::AdbServer server_;
    vexa::phonesim::adb::SimulatedPhone phone_;
    vexa::phonesim::adb::AdbDevice device_;
    int folders_ = 0;
    bool ready_ = false;
};

}  // namespace vexa::bench
