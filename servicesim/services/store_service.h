// The maker's app store web service: five POST endpoints under "/MobileAPI/" answering XML
// from the sample files in samples/store/ (upgrade offers for packages of the sample phone's
// app list, product and theme details, a theme list and search, download addresses).
//
// Sample files hold "{{base}}" for the simulator's own address, "{{p_id}}" for the product
// id of the request, and "{{enciphered:/path}}" for the base address and path enciphered as
// the store enciphers download addresses, under the simulator's pass phrase. A product
// without a file "product_<id>.xml" is answered with "product_unknown.xml".
//
// Every request body is in the simulator's request log. Tests choose how the store answers
// (SetAnswer), or give one endpoint a reply of their own (SetReply); a store that does not
// answer is the simulator's stall fault.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "servicesim/service_routes.h"

namespace vexa::servicesim {

// The pass phrase of the simulated store (16 characters), a test value of its own.
inline constexpr char kStoreTestPassPhrase[] = "sim-store-phrase";

inline constexpr char kStoreCheckUpgradePath[] = "/MobileAPI/CheckUpgrade.ashx";
inline constexpr char kStoreProductDetailPath[] = "/MobileAPI/GetProductDetail.ashx";
inline constexpr char kStoreThemeListPath[] = "/MobileAPI/GetLatelyAndHotHasCategory.ashx";
inline constexpr char kStoreThemeSearchPath[] = "/MobileAPI/SearchHasCategory.ashx";
inline constexpr char kStoreDownloadStatusPath[] = "/MobileAPI/OuterGetDownloadStatus.ashx";

enum class StoreAnswer {
    kSample,          // the sample reply
    kStatus500,       // the sample reply with status 500
    kHtmlPage,        // status 200 with an HTML error page
    kOwnDeclaration,  // the sample reply behind an XML declaration of its own
    kLongAttribute,   // names of 300 characters and download addresses of 2000
};

class StoreService {
  public:
    explicit StoreService(std::string passPhrase = kStoreTestPassPhrase);

    void Register(ServiceRoutes& routes);

    void SetAnswer(StoreAnswer answer);
    // The body (status 200) that `path` answers from now on; nothing: its samples again.
    void SetReply(const std::string& path, std::optional<std::string> body);
    const std::string& PassPhrase() const { return passPhrase_; }

    // The sample reply of `path` for a request body, under `baseAddress`.
    std::string SampleReply(const std::string& path, const std::string& requestBody,
                            const std::string& baseAddress) const;

  private:
    ServiceReply Answer(const std::string& path, const ServiceRequest& request) const;
    std::string Expand(const std::string& sample, const std::string& productId,
                       const std::string& baseAddress) const;

    std::string passPhrase_;
    mutable std::mutex mutex_;
    StoreAnswer answer_ = StoreAnswer::kSample;
    std::map<std::string, std::string> replies_;
};

}  // namespace vexa::servicesim
