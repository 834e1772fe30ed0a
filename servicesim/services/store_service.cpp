/*
 * Answers the store's POST endpoints from sample files or from replies that a test has set.
 * Register ties each endpoint to Answer, which takes the body from SetReply's map or else from
 * SampleReply, and then alters it as the current StoreAnswer asks. SampleReply picks a file by
 * path and product id, and Expand fills in its placeholders. The mutex guards the chosen answer
 * and the replies, which tests may change while requests run; the pass phrase is fixed at
 * construction and is read without it.
 */
#include "servicesim/services/store_service.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "servicesim/services/store_cipher.h"

#ifndef VEXA_SERVICESIM_SAMPLES_DIR
// With no folder given by the build, the samples are looked for under "/store/".
#define VEXA_SERVICESIM_SAMPLES_DIR ""
#endif

namespace vexa::servicesim {
namespace {

// A file that cannot be opened gives an empty string, which SampleName relies on to detect unknown
// products.
std::string SampleFile(const std::string& name) {
    std::ifstream file(std::string(VEXA_SERVICESIM_SAMPLES_DIR) + "/store/" + name,
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The product id of a request body ("<p_id>…</p_id>"), empty without one.
std::string RequestedProduct(const std::string& body) {
    // The closing tag must follow the digits directly, so eleven digits or "12a" count as no id at
    // all. What passes becomes part of a file name in SampleName.
    static const std::regex kProductId("<p_id>(-?[0-9]{1,10})</p_id>");
    std::smatch match;
    return std::regex_search(body, match, kProductId) ? match[1].str() : std::string();
}

std::string SampleName(const std::string& path, const std::string& productId) {
    if (path == kStoreCheckUpgradePath)
        return "check_upgrade.xml";
    if (path == kStoreThemeListPath)
        return "theme_list.xml";
    if (path == kStoreThemeSearchPath)
        return "theme_search.xml";
    if (path == kStoreDownloadStatusPath)
        return "download_status.xml";
    // Any path not matched above is treated as the product detail request. An empty file counts as
    // a missing one, and so does "product_.xml", the name that results without an id, unless such
    // a file exists.
    const std::string detail = "product_" + productId + ".xml";
    return SampleFile(detail).empty() ? "product_unknown.xml" : detail;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, or the loop would never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Every name and address attribute made very long.
std::string WithLongAttributes(const std::string& reply) {
    // The leading space keeps longer attribute names that merely end in "name" from matching.
    static const std::regex kName("( (?:name|app_name)=\")[^\"]*\"");
    static const std::regex kAddress("( file_url=\")([^\"]*)\"");
    const std::string longName(300, 'N');
    const std::string longPath(2000, 'a');
    std::string changed = std::regex_replace(reply, kName, "$1" + longName + "\"");
    // Names are replaced outright, but an address keeps its own text and gets the 2000 characters
    // appended, so its beginning still reads as before.
    return std::regex_replace(changed, kAddress, "$1$2" + longPath + "\"");
}

}  // namespace

StoreService::StoreService(std::string passPhrase) : passPhrase_(std::move(passPhrase)) {}

void StoreService::SetAnswer(StoreAnswer answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void StoreService::SetReply(const std::string& path, std::optional<std::string> body) {
    std::lock_guard lock(mutex_);
    if (body) {
        replies_[path] = std::move(*body);
    } else {
        replies_.erase(path);
    }
}

std::string StoreService::Expand(const std::string& sample, const std::string& productId,
                                 const std::string& baseAddress) const {
    static const std::regex kEnciphered("\\{\\{enciphered:([^}]*)\\}\\}");
    std::string expanded;
    auto from = sample.cbegin();
    for (std::sregex_iterator it(sample.begin(), sample.end(), kEnciphered), end; it != end; ++it) {
        expanded.append(from, (*it)[0].first);
        expanded += EncipherFileUrl(baseAddress + (*it)[1].str(), passPhrase_);
        from = (*it)[0].second;
    }
    expanded.append(from, sample.cend());
    ReplaceAll(expanded, "{{base}}", baseAddress);
    ReplaceAll(expanded, "{{p_id}}", productId);
    return expanded;
}

std::string StoreService::SampleReply(const std::string& path, const std::string& requestBody,
                                      const std::string& baseAddress) const {
    const std::string productId = RequestedProduct(requestBody);
    return Expand(SampleFile(SampleName(path, productId)), productId, baseAddress);
}

ServiceReply StoreService::Answer(const std::string& path, const ServiceRequest& request) const {
    StoreAnswer answer;
    std::optional<std::string> own;
    {
        // The settings are copied under the lock; reading files and enciphering happen after its
        // release, so a slow reply does not hold up other requests.
        std::lock_guard lock(mutex_);
        answer = answer_;
        if (const auto found = replies_.find(path); found != replies_.end()) {
            own = found->second;
        }
    }
    ServiceReply reply{200, "text/xml; charset=utf-8",
                       own ? *own : SampleReply(path, request.body, request.baseAddress)};
    // The answer mode applies to a test's own reply as well: SetReply together with kStatus500
    // sends that body with status 500.
    switch (answer) {
        case StoreAnswer::kSample:
            break;
        case StoreAnswer::kStatus500:
            reply.status = 500;
            break;
        case StoreAnswer::kHtmlPage:
            reply.contentType = "text/html; charset=utf-8";
            reply.body =
                "<html><head><title>Runtime Error</title></head>"
                "<body><h1>Server Error in '/' Application.</h1></body></html>";
            break;
        case StoreAnswer::kOwnDeclaration:
            // Goes in front without a look at whether the body already begins with a declaration.
            reply.body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n" + reply.body;
            break;
        case StoreAnswer::kLongAttribute:
            reply.body = WithLongAttributes(reply.body);
            break;
    }
    return reply;
}

void StoreService::Register(ServiceRoutes& routes) {
    for (const char* path : {kStoreCheckUpgradePath, kStoreProductDetailPath, kStoreThemeListPath,
                             kStoreThemeSearchPath, kStoreDownloadStatusPath}) {
        const std::string endpoint = path;
        // The handler keeps `this`, so the service must outlive the routes.
        routes.Add("POST", endpoint, [this, endpoint](const ServiceRequest& request) {
            return Answer(endpoint, request);
        });
    }
}

}  // namespace vexa::servicesim
