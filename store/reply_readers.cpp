/*
 * Turns raw reply bytes into values in the store's records. The usual path is ReplyToXmlText, then
 * StoreReply::Load, then one of the Read methods, which walk the parsed tree and convert
 * attributes from UTF-8 to the ANSI code page before storing them. An attribute that is missing
 * leaves its record field as it was. The download status value is instead cut straight from the
 * raw bytes, without a parse.
 */
#include "store/reply_readers.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "store/file_url_cipher.h"
#include "store/owned_text.h"
#include "store/tivola.h"

namespace vexa::tivola {
namespace {

bool IsElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// The first child element of that name.
const xmlNode* Child(const xmlNode* parent, const char* name) {
    if (!parent) {
        return nullptr;
    }
    for (const xmlNode* child = parent->children; child; child = child->next) {
        if (IsElement(child, name)) {
            return child;
        }
    }
    return nullptr;
}

// The attribute's value in UTF-8; nothing when absent.
std::optional<std::string> Attribute(const xmlNode* element, const char* name) {
    // libxml2 returns an allocated copy, which is why it is moved into a string and released with
    // xmlFree. The const_cast only satisfies the signature.
    xmlChar* value =
        xmlGetNoNsProp(const_cast<xmlNode*>(element), reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

std::string Utf8ToAnsi(std::string_view utf8) {
    // Goes through wide text because there is no direct conversion here; record texts are ANSI
    // while libxml2 gives UTF-8.
    return text::WideToAnsi(text::Utf8ToWide(utf8));
}

void ReadText(const xmlNode* element, const char* name, char*& field) {
    // An attribute that is present but empty still replaces the field with an empty text; only an
    // absent one keeps the old value.
    if (const auto value = Attribute(element, name)) {
        ReplaceText(field, std::string_view(Utf8ToAnsi(*value)));
    }
}

void ReadNumber(const xmlNode* element, const char* name, std::int32_t& field) {
    if (const auto value = Attribute(element, name)) {
        field = LeadingNumber(*value);
    }
}

bool IsOfferFor(const xmlNode* element, const std::string& package) {
    // An absent attribute compares unequal to any string, even an empty one, so an offer must
    // carry both attributes.
    return IsElement(element, "product") && Attribute(element, "package_name") == package &&
           Attribute(element, "upgradable") == std::string("0");
}

}  // namespace

struct StoreReply::Document {
    xmlDocPtr doc = nullptr;
    // Frees the whole tree, so node pointers taken from it must not outlive the StoreReply. A null
    // doc, as after a failed parse, is accepted.
    ~Document() { xmlFreeDoc(doc); }
    const xmlNode* Response() const {
        const xmlNode* root = xmlDocGetRootElement(doc);
        return root && IsElement(root, "response") ? root : nullptr;
    }
};

bool HasResponseElement(std::string_view reply) {
    return reply.find("<response") != std::string_view::npos;
}

std::optional<std::wstring> ReplyToXmlText(std::string_view reply) {
    if (reply.empty()) {
        return std::nullopt;
    }
    std::wstring text = text::Utf8ToWide(reply);
    // A leading byte order mark is passed over for the test only; a text with its own declaration
    // is returned with the mark still in front.
    const std::wstring_view body =
        !text.empty() && text.front() == L'\uFEFF' ? std::wstring_view(text).substr(1) : text;
    if (body.starts_with(L"<?xml")) {
        return text;
    }
    return kXmlDeclarationLine + text;
}

StoreReply::StoreReply(std::unique_ptr<Document> document) : document_(std::move(document)) {}
// Defined here because unique_ptr needs the complete Document type to delete it.
StoreReply::~StoreReply() = default;

std::unique_ptr<StoreReply> StoreReply::Load(const std::wstring& text) {
    const std::string utf8 = text::WideToUtf8(text);
    // The parser takes the length as an int, so a larger text is refused before the cast below
    // could change its value.
    if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        return nullptr;
    }
    auto document = std::make_unique<Document>();
    // The wide text is already decoded: its own encoding declaration no longer applies.
    document->doc =
        xmlCtxtReadMemory(context, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document->doc) {
        // The error record belongs to the parser context, so it is logged before the context is
        // freed.
        const xmlError* error = xmlCtxtGetLastError(context);
        LOG_Error("ERROR: LoadXml failed. line %d pos %d desc %s\n", error ? error->line : 0,
                  error ? error->int2 : 0, error && error->message ? error->message : "");
        xmlFreeParserCtxt(context);
        return nullptr;
    }
    xmlFreeParserCtxt(context);
    // The constructor is private, which rules out make_unique.
    return std::unique_ptr<StoreReply>(new StoreReply(std::move(document)));
}

void StoreReply::ReadUpgrades(StoreUpgradeQuery& query, std::string_view passPhrase) const {
    const xmlNode* products = Child(document_->Response(), "products");
    if (!products) {
        return;
    }
    for (StoreProduct* product = query.products; product; product = product->next) {
        // The record's name is ANSI and the reply's attributes are UTF-8, so it is converted once
        // per product before comparing. A product without a name becomes an empty string.
        const std::string package =
            text::WideToUtf8(text::AnsiToWide(TextOf(product->packageName)));
        const xmlNode* offer = products->children;
        // Stops at the first match in document order; later offers for the same package are
        // ignored. Text nodes between the elements fail the element test and are stepped over.
        while (offer && !IsOfferFor(offer, package)) {
            offer = offer->next;
        }
        if (!offer) {
            // A product without an offer is left alone entirely: its upgradable flag is not
            // cleared.
            continue;
        }
        product->upgradable = 1;
        ReadNumber(offer, "version_code", product->versionCode);
        ReadNumber(offer, "p_id", product->pId);
        ReadText(offer, "version_name", product->versionName);
        ReadText(offer, "app_name", product->appName);
        ReadNumber(offer, "file_size", product->fileSize);
        ReadText(offer, "icon_url", product->iconUrl);
        if (const auto fileUrl = Attribute(offer, "file_url")) {
            // When deciphering fails the result is empty and still replaces any earlier address.
            ReplaceText(product->fileUrl,
                        std::string_view(DecryptFileUrl(Utf8ToAnsi(*fileUrl), passPhrase)));
        }
    }
}

bool StoreReply::ReadProductDetail(StoreProduct& product) const {
    const xmlNode* element = Child(document_->Response(), "product");
    if (!element) {
        return false;
    }
    ReadText(element, "name", product.appName);
    ReadText(element, "icon_url", product.iconUrl);
    ReadNumber(element, "version_code", product.versionCode);
    ReadText(element, "version_name", product.versionName);
    // This reply spells the attribute without the underscore that the upgrade list uses.
    ReadText(element, "packagename", product.packageName);
    ReadText(element, "package_permission", product.permissions);
    ReadNumber(element, "app_size", product.fileSize);
    return true;
}

bool StoreReply::ReadProductsTotal(std::int32_t* total) const {
    const xmlNode* products = Child(document_->Response(), "products");
    if (!products) {
        return false;
    }
    // A null total is allowed and turns the call into a plain test for the element; a missing
    // total_size leaves *total unchanged.
    if (const auto value = Attribute(products, "total_size"); value && total) {
        *total = LeadingNumber(*value);
    }
    return true;
}

std::optional<std::string> StoreReply::ReadProductName() const {
    const xmlNode* element = Child(document_->Response(), "product");
    if (!element) {
        return std::nullopt;
    }
    return Utf8ToAnsi(Attribute(element, "name").value_or(std::string()));
}

std::optional<std::string> ReadDownloadStatusValue(std::string_view reply) {
    constexpr std::string_view kStart = "file_url=\"";
    const std::size_t start = reply.find(kStart);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t from = start + kStart.size();
    const std::size_t end = reply.find('"', from);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string value(reply.substr(from, end - from));
    // Erasing "amp;" keeps the ampersand, and the search resumes after it, so each escape is
    // undone once: "&amp;amp;" becomes "&amp;", not "&".
    for (std::size_t at = value.find("&amp;"); at != std::string::npos;
         at = value.find("&amp;", at + 1)) {
        value.erase(at + 1, 4);
    }
    return value;
}

std::int32_t LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        at = 1;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Capping at 2^32 on every digit keeps the next multiplication far from overflow however
        // long the text is, yet stays outside the 32-bit range so that the clamp below still sees
        // an excess. "-99999999999" is capped to 4294967296, negated, then clamped to -2147483648;
        // "12abc" stops at 12.
        value = std::min<long long>(value * 10 + (text[at] - '0'), 1LL << 32);
    }
    value = negative ? -value : value;
    return static_cast<std::int32_t>(std::clamp<long long>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace vexa::tivola
