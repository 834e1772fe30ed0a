// Reading the store's replies: UTF-8 XML whose root element is "response". Elements are
// found by walking the tree and comparing attributes in code; nothing from a reply or a
// record is ever built into a query.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct StoreProduct;
struct StoreUpgradeQuery;

namespace vexa::tivola {

inline constexpr wchar_t kXmlDeclarationLine[] = L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// True when the reply bytes hold the text "<response".
bool HasResponseElement(std::string_view reply);

// The reply as wide text for the parser, with the XML declaration line in front unless the
// reply has one of its own. Nothing for an empty reply.
std::optional<std::wstring> ReplyToXmlText(std::string_view reply);

// A parsed reply. Load fails (and logs the parser's line, position and reason) when the
// text is not well-formed XML; no external entity or document is ever fetched.
class StoreReply {
  public:
    static std::unique_ptr<StoreReply> Load(const std::wstring& text);
    ~StoreReply();
    StoreReply(const StoreReply&) = delete;
    StoreReply& operator=(const StoreReply&) = delete;

    // Marks every product of the list (whatever its kind) that the reply offers as an
    // upgrade: a "/response/products/product" with its package name and upgradable "0".
    // The download address is deciphered under `passPhrase`.
    void ReadUpgrades(StoreUpgradeQuery& query, std::string_view passPhrase) const;
    // Fills the product from "/response/product"; false (product unchanged) when absent.
    bool ReadProductDetail(StoreProduct& product) const;
    // Whether "/response/products" exists; its total_size, when present, into *total.
    bool ReadProductsTotal(std::int32_t* total) const;
    // The name of "/response/product" in the ANSI code page; nothing when the element is
    // absent, the empty text when it has no name.
    std::optional<std::string> ReadProductName() const;

  private:
    struct Document;
    explicit StoreReply(std::unique_ptr<Document> document);
    std::unique_ptr<Document> document_;
};

// The value of the first file_url="..." in the raw reply, each "&amp;" made "&"; nothing
// when the attribute or its closing quote is missing.
std::optional<std::string> ReadDownloadStatusValue(std::string_view reply);

// The decimal number at the start of the text (optional sign, digits; 0 without digits),
// held to the range of 32 bits.
std::int32_t LeadingNumber(std::string_view text);

}  // namespace vexa::tivola
