// A phone behind the debug-bridge face whose every answer its owner sets: properties,
// the receiver of broadcast intents, the package list with a hook that inspects package
// files, the file tree in a host folder and where its TCP ports lead. Thread-safe.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "phonesim/adb/adb_phone.h"
#include "phonesim/adb/phone_files.h"

namespace vexa::phonesim::adb {

using BroadcastReceiver = std::function<void(const BroadcastIntent&)>;
// Looks into a package file on its way in; the default accepts every file and does not
// know the package's name.
using PackageInspector = std::function<InstallOutcome(const InstallRequest&)>;
// Removes a package from a package list of the owner's; true when it was there.
using PackageRemover = std::function<bool(const std::string& packageName)>;

class SimulatedPhone final : public AdbPhone {
  public:
    // fileRoot: an existing host folder that stands for the phone's "/".
    explicit SimulatedPhone(std::filesystem::path fileRoot);

    // A phone of the maker: brand "vexa", model "Z1", hardware "qcom", companion SDK 1.6.
    static std::map<std::string, std::string> DefaultProperties();

    void SetProperty(const std::string& name, const std::string& value);
    void SetBroadcastReceiver(BroadcastReceiver receiver);
    void SetPackageInspector(PackageInspector inspector);
    // "pm uninstall" also removes the package from the remover's list, and succeeds when
    // either list held it.
    void SetPackageRemover(PackageRemover remover);
    void SetTcpTarget(std::uint16_t phonePort, Endpoint target);
    void RemoveTcpTarget(std::uint16_t phonePort);
    void AddInstalledPackage(const std::string& packageName);
    std::set<std::string> InstalledPackages() const;

    std::map<std::string, std::string> Properties() const override;
    void Broadcast(const BroadcastIntent& intent) override;
    InstallOutcome InstallPackage(const InstallRequest& request) override;
    bool UninstallPackage(const std::string& packageName) override;
    PhoneFiles& Files() override { return files_; }
    std::optional<Endpoint> TcpTarget(std::uint16_t phonePort) const override;

  private:
    PhoneFiles files_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> properties_;
    BroadcastReceiver receiver_;
    PackageInspector inspector_;
    PackageRemover remover_;
    std::set<std::string> packages_;
    std::map<std::uint16_t, Endpoint> tcpTargets_;
};

}  // namespace vexa::phonesim::adb
