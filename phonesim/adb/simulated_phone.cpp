/*
 * Keeps the settings and package list of a simulated phone in maps, a set and three hooks, with
 * one mutex over them all. The setters fill this state from the owner's side, and the overrides
 * answer from it when a bridge request arrives. Hooks are copied under the lock and called after
 * it is released, while map and set lookups finish inside it. The getters return copies, so a
 * caller never holds a reference into guarded data.
 */
#include "phonesim/adb/simulated_phone.h"

namespace vexa::phonesim::adb {

SimulatedPhone::SimulatedPhone(std::filesystem::path fileRoot)
    : files_(std::move(fileRoot)), properties_(DefaultProperties()) {}

std::map<std::string, std::string> SimulatedPhone::DefaultProperties() {
    return {
        {"ro.product.brand", "vexa"}, {"ro.product.model", "Z1"},
        {"ro.product.name", "z1"},    {"ro.product.device", "z1"},
        {"ro.hardware", "qcom"},      {"ro.build.version.vexasdk", "1.6"},
    };
}

void SimulatedPhone::SetProperty(const std::string& name, const std::string& value) {
    std::lock_guard lock(mutex_);
    properties_[name] = value;
}

void SimulatedPhone::SetBroadcastReceiver(BroadcastReceiver receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = std::move(receiver);
}

void SimulatedPhone::SetPackageInspector(PackageInspector inspector) {
    std::lock_guard lock(mutex_);
    inspector_ = std::move(inspector);
}

void SimulatedPhone::SetPackageRemover(PackageRemover remover) {
    std::lock_guard lock(mutex_);
    remover_ = std::move(remover);
}

void SimulatedPhone::SetTcpTarget(std::uint16_t phonePort, Endpoint target) {
    std::lock_guard lock(mutex_);
    tcpTargets_[phonePort] = std::move(target);
}

void SimulatedPhone::RemoveTcpTarget(std::uint16_t phonePort) {
    std::lock_guard lock(mutex_);
    tcpTargets_.erase(phonePort);
}

void SimulatedPhone::AddInstalledPackage(const std::string& packageName) {
    std::lock_guard lock(mutex_);
    packages_.insert(packageName);
}

std::set<std::string> SimulatedPhone::InstalledPackages() const {
    std::lock_guard lock(mutex_);
    return packages_;
}

std::map<std::string, std::string> SimulatedPhone::Properties() const {
    std::lock_guard lock(mutex_);
    return properties_;
}

void SimulatedPhone::Broadcast(const BroadcastIntent& intent) {
    // The mutex is not recursive: a receiver called under it could not use a setter or getter of
    // this phone without deadlock.
    BroadcastReceiver receiver;
    {
        std::lock_guard lock(mutex_);
        receiver = receiver_;
    }
    if (receiver) {
        receiver(intent);
    }
}

InstallOutcome SimulatedPhone::InstallPackage(const InstallRequest& request) {
    PackageInspector inspector;
    {
        std::lock_guard lock(mutex_);
        inspector = inspector_;
    }
    InstallOutcome outcome = inspector ? inspector(request) : InstallOutcome{};
    // An outcome with no package name, as from a phone without an inspector, leaves the package
    // list unchanged.
    if (!outcome.failure.empty() || outcome.packageName.empty()) {
        return outcome;
    }
    std::lock_guard lock(mutex_);
    // Lookup and insertion share one lock, so two installs of the same name without replace cannot
    // both succeed.
    if (packages_.count(outcome.packageName) != 0 && !request.replace) {
        outcome.failure = "INSTALL_FAILED_ALREADY_EXISTS";
    } else {
        packages_.insert(outcome.packageName);
    }
    return outcome;
}

bool SimulatedPhone::UninstallPackage(const std::string& packageName) {
    PackageRemover remover;
    bool removed = false;
    {
        std::lock_guard lock(mutex_);
        remover = remover_;
        removed = packages_.erase(packageName) != 0;
    }
    // The remover runs even when the own list held the package, so that a package in both lists
    // leaves both.
    if (remover && remover(packageName)) {
        removed = true;
    }
    return removed;
}

std::optional<Endpoint> SimulatedPhone::TcpTarget(std::uint16_t phonePort) const {
    std::lock_guard lock(mutex_);
    const auto found = tcpTargets_.find(phonePort);
    if (found == tcpTargets_.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace vexa::phonesim::adb
