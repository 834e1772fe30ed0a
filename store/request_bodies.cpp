/*
 * Builds the request texts by plain concatenation, with numbers printed in decimal and outside
 * texts passed through XmlEscape. The upgrade check and the product detail are one unbroken line;
 * the other bodies are lists of pieces put together by Joined, so where a piece ends decides where
 * the separator appears. Nothing is sent from here and no state is kept.
 */
#include "store/request_bodies.h"

#include <initializer_list>

#include "platform/base/text_convert.h"
#include "platform/base/xml_escape.h"
#include "store/owned_text.h"
#include "store/tivola.h"

namespace vexa::tivola {
namespace {

using text::XmlEscape;

// Pieces of the multi-piece bodies are joined by five tabs and a blank.
constexpr std::string_view kSeparator = "\t\t\t\t\t ";

// The separator goes before a piece once the body has content, so there is none at either end:
// three pieces get two separators.
std::string Joined(std::initializer_list<std::string> pieces) {
    std::string body;
    for (const std::string& piece : pieces) {
        if (!body.empty()) {
            body += kSeparator;
        }
        body += piece;
    }
    return body;
}

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

std::string UpgradeBody(const StoreUpgradeQuery& query) {
    // The two screen numbers share one attribute with "#" between them, so 480 and 800 give
    // "480#800". Fields that were never set come out as empty attributes, because TextOf turns
    // null into an empty text.
    std::string body = "<request version=\"" + Number(query.version) + "\" screen_size=\"" +
                       Number(query.screenA) + "#" + Number(query.screenB) + "\" platform=\"" +
                       Number(query.platform) + "\" uid=\"" + Number(query.uid) +
                       "\" system_type=\"" + Number(query.systemType) + "\" imei=\"" +
                       XmlEscape(TextOf(query.imei)) + "\" mobile_name=\"" +
                       XmlEscape(TextOf(query.mobileName)) + "\"><products>";
    for (const StoreProduct* product = query.products; product; product = product->next) {
        // Other kinds stay in the caller's list but are not asked about. With none left, the body
        // still has an empty products element.
        if (product->kind == kStoreUpgradeProduct) {
            body += "<product package_name=\"" + XmlEscape(TextOf(product->packageName)) +
                    "\" version_code=\"" + Number(product->versionCode) + "\"/>";
        }
    }
    return body + "</products></request>";
}

// Holds the same elements and values as ThemeDetailBody, but without separators; the two differ in
// their bytes, so one cannot replace the other.
std::string ProductDetailBody(std::int32_t productId) {
    return "<request local_version=\"-1\"><p_id>" + Number(productId) +
           "</p_id><uid>-1</uid><imei></imei><source_code>1032</source_code><position>0</position>"
           "</request>";
}

std::string ThemeDetailBody(std::int32_t productId) {
    return Joined({"<request local_version=\"-1\">",
                   "<p_id>" + Number(productId) + "</p_id><uid>-1</uid><imei></imei>",
                   "<source_code>1032</source_code><position>0</position></request>"});
}

// The page size is written before the start position, the reverse of the parameter order: a call
// with 20 and 10 asks for size 10 from position 20. Neither number is checked.
std::string ThemeListBody(std::int32_t startPosition, std::int32_t pageSize) {
    return Joined({"<request local_version=\"-1\">",
                   "<code>114</code><size>" + Number(pageSize) + "</size><start_position>" +
                       Number(startPosition) + "</start_position>",
                   "<mobile_name>Q482</mobile_name><theme_version>3</theme_version>",
                   "<category_id>7</category_id><os_version>10</os_version>",
                   "<is_free>1</is_free><has_category>0</has_category>",
                   "<orderby>1</orderby></request>"});
}

std::optional<std::string> ThemeSearchBody(std::wstring_view keyword) {
    // The limit counts wide characters before escaping and conversion, so the keyword in the body
    // may be longer in bytes. 706 characters pass and 707 do not; an empty keyword is accepted.
    if (keyword.size() > kMaxKeywordLength) {
        return std::nullopt;
    }
    return Joined({"<request local_version=\"1\">",
                   "<code>114</code><size>100</size><start_position>0</start_position>",
                   "<mobile_name>Q482</mobile_name><theme_version>3</theme_version>",
                   "<category_id>10</category_id><platform>10</platform>",
                   "<is_free>1</is_free><has_category>0</has_category>",
                   "<keyword>" + XmlEscape(text::WideToUtf8(keyword)) + "</keyword></request>"});
}

// Only the product number varies; the other values are fixed text.
std::string DownloadStatusBody(std::int32_t productId) {
    return Joined({"<request local_version=\"1\">", "<p_id>" + Number(productId) + "</p_id>",
                   "<imei>00000000</imei>", "<source_code>1135</source_code>",
                   "<channel>6</channel>", "<model>Q482</model>", "<os_version>2.3.6</os_version>",
                   "<click_index>10</click_index>", "</request>"});
}

}  // namespace vexa::tivola
