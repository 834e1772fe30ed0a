// The suite's own update on the maker's download server: update manifests below
// "/d/files/mobivane/PhoneZunari/" and the packages they offer below its "packages/" folder,
// each package with its detached Ed25519 signature "<package>.sig".
//
// Manifests (the running version of the samples is 1.0.1.0):
// - "manifest.xml": packages 1.0.3.0 and 1.0.2.0, so the signed sample package 1.0.2.0 is
//   offered;
// - "manifest_same.xml": only a package 1.0.1.0;
// - "manifest_broken.xml": not well-formed; "manifest_nobase.xml": no baseLocation;
// - "manifest_moved.xml": status 302 to "manifest.xml"; any other name: 404;
// - "manifest_badsig.xml": offers the sample package under a signature made over other bytes;
// - "manifest_unsigned.xml": offers it without a signature;
// - "manifest_stall.xml": offers it under a name ("-stall.zip") for a test to stall with the
//   fault switches.
// Tests add packages and manifests of their own with AddPackage and SetManifest.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "servicesim/service_routes.h"
#include "servicesim/services/update_package.h"
#include "servicesim/signing_key.h"

namespace vexa::servicesim {

inline constexpr char kUpdateFolder[] = "/d/files/mobivane/PhoneZunari/";
inline constexpr char kUpdatePackageFolder[] = "/d/files/mobivane/PhoneZunari/packages/";
inline constexpr char kUpdateManifestPath[] = "/d/files/mobivane/PhoneZunari/manifest.xml";
inline constexpr char kSampleRunningVersion[] = "1.0.1.0";
inline constexpr char kSampleUpdateVersion[] = "1.0.2.0";
inline constexpr char kSampleUpdatePackage[] = "VexaPhoneZunari-1.0.2.0.zip";
inline constexpr char kStallingUpdatePackage[] = "VexaPhoneZunari-1.0.2.0-stall.zip";

// The entries of the sample package: a replaced file, a folder by attribute with a file given
// with "\", a new file whose folder has no entry, and a post-update script.
std::vector<UpdatePackageEntry> SampleUpdateEntries();

class UpdateService {
  public:
    explicit UpdateService(const std::optional<SigningKey>& key);

    void Register(ServiceRoutes& routes);

    // Offers `bytes` as "packages/<id>"; signed with the service's key when `signed` (and a
    // key exists), else without a signature file.
    void AddPackage(const std::string& id, const std::string& bytes, bool sign = true);
    // Offers `bytes` under a signature made over `signedBytes`.
    void AddMissignedPackage(const std::string& id, const std::string& bytes,
                             const std::string& signedBytes);
    // Serves "<name>" below the update folder; "{base}" in the text becomes the package
    // folder's address.
    void SetManifest(const std::string& name, const std::string& text);

    const std::string& SamplePackage() const { return samplePackage_; }

  private:
    struct File {
        int status = 200;
        std::string contentType;
        std::string bytes;  // manifests: "{base}" still in them
    };
    void Serve(const std::string& path, File file);
    ServiceReply Answer(const std::string& path, const ServiceRequest& request) const;

    std::optional<SigningKey> key_;
    mutable std::mutex mutex_;
    ServiceRoutes* routes_ = nullptr;
    std::map<std::string, File> files_;
    std::string samplePackage_;
};

// A manifest text of the given packages: (id, version, description).
std::string UpdateManifestText(const std::vector<std::vector<std::string>>& packages);

}  // namespace vexa::servicesim
