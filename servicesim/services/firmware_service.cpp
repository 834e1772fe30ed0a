/*
 * Serves firmware offers as a text manifest of one "name=value" per line, together with a revision
 * list, the sample archive and, given a key, its detached signature. A manifest request goes from
 * AnswerManifest through Manifest to Offer, which copies the offer out under the mutex. The
 * archive, list and signature are made in the constructor, and their handlers read them without
 * locking.
 */
#include "servicesim/services/firmware_service.h"

#include "servicesim/services/firmware_archive.h"

namespace vexa::servicesim {
namespace {

// Release notes go on one manifest line: "\" and line ends are escaped.
std::string EscapeLine(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        // Doubling the backslash keeps a typed \n apart from a real line end. Carriage returns are
        // dropped, so a CRLF gives a single \n.
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c != '\r') {
            escaped += c;
        }
    }
    return escaped;
}

ServiceReply Bytes(const std::string& bytes, const char* contentType) {
    return ServiceReply{200, contentType, bytes};
}

}  // namespace

FirmwareService::FirmwareService(const std::optional<SigningKey>& key)
    : archive_(MakeFirmwareArchive(kSampleNewerVersion, "Z1")),
      revisionList_(
          "# 固件版本号修正表：旧的版本号=修正后的版本号\n"
          "Z1_V2.0.9_20131230=Z1_V2.1.0_20131230\n") {
    // The signature covers the very bytes served as the archive. Without a key it stays empty, and
    // Register then adds no signature route.
    if (key) {
        signature_ = SignDetached(*key, archive_);
    }
    offers_["Z1"] =
        FirmwareOffer{kSampleNewerVersion, "2014-05-01",
                      "1. 优化通话音质\n2. 提升待机时间\n3. 修复已知问题", std::nullopt};
    offers_["Z1_BETA"] =
        FirmwareOffer{"Z1_BETA_V2.0.0_20140101", "2014-01-01", "公测版：仅供体验", std::nullopt};
}

// An empty optional withdraws the offer for that key; withdrawing one that is not there changes
// nothing.
void FirmwareService::SetOffer(const std::string& key, std::optional<FirmwareOffer> offer) {
    std::lock_guard lock(mutex_);
    if (offer) {
        offers_[key] = std::move(*offer);
    } else {
        offers_.erase(key);
    }
}

std::optional<FirmwareOffer> FirmwareService::Offer(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = offers_.find(key);
    return found == offers_.end() ? std::nullopt : std::optional(found->second);
}

std::string FirmwareService::Manifest(const std::string& key,
                                      const std::string& baseAddress) const {
    std::string manifest = "tessel-manifest 1\nproject=" + EscapeLine(key) + "\n";
    const auto offer = Offer(key);
    // An unknown key still gets the two opening lines, and the lack of an "offer" line shows that
    // there is nothing to install.
    if (!offer) {
        return manifest;
    }
    // An offer may state a size of its own; otherwise the real length of the archive is used. The
    // address below is the same archive for every offer, whatever its version.
    const std::int64_t size = offer->sizeBytes.value_or(static_cast<std::int64_t>(archive_.size()));
    manifest += "offer=" + EscapeLine(offer->version) + "\n";
    manifest += "date=" + EscapeLine(offer->date) + "\n";
    manifest += "size=" + std::to_string(size) + "\n";
    manifest += "url=" + baseAddress + kFirmwareArchivePath + "\n";
    manifest += "notes=" + EscapeLine(offer->notes) + "\n";
    return manifest;
}

ServiceReply FirmwareService::AnswerManifest(const ServiceRequest& request) const {
    return ServiceReply{200, "text/plain; charset=utf-8",
                        Manifest(request.Param("phonetype"), request.baseAddress)};
}

void FirmwareService::Register(ServiceRoutes& routes) {
    routes.AddInterface("GET", kFirmwareInterface,
                        [this](const ServiceRequest& request) { return AnswerManifest(request); });
    routes.Add("GET", kRevisionListPath, [this](const ServiceRequest&) {
        return Bytes(revisionList_, "text/plain; charset=utf-8");
    });
    routes.Add("GET", kFirmwareArchivePath,
               [this](const ServiceRequest&) { return Bytes(archive_, "application/zip"); });
    if (!signature_.empty()) {
        routes.Add("GET", kFirmwareSignaturePath, [this](const ServiceRequest&) {
            return Bytes(signature_, "application/octet-stream");
        });
    }
}

}  // namespace vexa::servicesim
