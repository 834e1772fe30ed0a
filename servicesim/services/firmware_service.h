// The maker's firmware interface and download server: the firmware manifest of a project key
// ("/?q=interface/mobilefirmware&phonetype=<key>"), the version-revision list
// "PhoneVersionRevise.txt", and the offered firmware archive "update.zip" (with its
// "META-INF/com/android/metadata") and its detached Ed25519 signature "update.zip.sig".
//
// The manifest is written in the format libTessel reads (outside/tessel/tessel.h). The sample
// answers suit the sample phone, whose firmware is "Z1_V2.1.0_20140301": key "Z1" offers a
// newer firmware, "Z1_BETA" one that is not newer, every other key nothing.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "servicesim/service_routes.h"
#include "servicesim/signing_key.h"

namespace vexa::servicesim {

struct FirmwareOffer {
    std::string version;  // the offered firmware version text
    std::string date;     // release date as the manifest gives it
    std::string notes;    // release notes, lines joined by "\n"
    // The size the manifest states; nothing: the size of the offered archive.
    std::optional<std::int64_t> sizeBytes;
};

inline constexpr char kFirmwareInterface[] = "interface/mobilefirmware";
inline constexpr char kRevisionListPath[] = "/d/files/mobivane/PhoneZunari/PhoneVersionRevise.txt";
inline constexpr char kFirmwareArchivePath[] = "/d/files/mobivane/firmware/update.zip";
inline constexpr char kFirmwareSignaturePath[] = "/d/files/mobivane/firmware/update.zip.sig";
inline constexpr char kSampleNewerVersion[] = "Z1_V2.2.0_20140501";

class FirmwareService {
  public:
    // The archive carries `kSampleNewerVersion`; it is signed with `key` when there is one
    // (without a key the signature file is not offered).
    explicit FirmwareService(const std::optional<SigningKey>& key);

    void Register(ServiceRoutes& routes);

    // Sets what the manifest of `key` offers; nothing: the manifest offers no firmware.
    void SetOffer(const std::string& key, std::optional<FirmwareOffer> offer);
    std::optional<FirmwareOffer> Offer(const std::string& key) const;

    const std::string& Archive() const { return archive_; }
    const std::string& Signature() const { return signature_; }
    const std::string& RevisionList() const { return revisionList_; }

    // The manifest text for `key`, with the archive's address under `baseAddress`.
    std::string Manifest(const std::string& key, const std::string& baseAddress) const;

  private:
    ServiceReply AnswerManifest(const ServiceRequest& request) const;

    mutable std::mutex mutex_;
    std::map<std::string, FirmwareOffer> offers_;
    std::string archive_;
    std::string signature_;
    std::string revisionList_;
};

}  // namespace vexa::servicesim
