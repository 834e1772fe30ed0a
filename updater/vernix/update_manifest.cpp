/*
 * Turns the bytes of an update manifest into a verdict: broken, up to date, or a newer package to
 * offer. CheckManifestBody relies on EvaluateManifest, which parses the bytes into a libxml2 tree,
 * reads the packages directly under the root, sorts them by parsed version and picks the first one
 * above the running version. A structural failure on that path ends in LVSC_BAD_MANIFEST, so one
 * broken package rejects the whole manifest. Texts are copied out of the tree as wide strings, so
 * the verdict does not depend on the document's lifetime.
 */
#include "updater/vernix/update_manifest.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "updater/vernix/update_version.h"
#include "updater/vernix/vernix.h"

namespace vexa::vernix {
namespace {

// The offer keeps the version as text for the caller, while the parsed version beside it is what
// sorting and comparing use.
struct Package {
    UpdateOffer offer;
    UpdateVersion version;
};

// Frees the whole tree, so node pointers taken from a Document are valid only while it lives.
struct DocDeleter {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using Document = std::unique_ptr<xmlDoc, DocDeleter>;

bool IsElement(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Looks at direct children only and ignores later ones of the same name; null when there is none.
const xmlNode* FirstChild(const xmlNode* parent, const char* name) {
    for (const xmlNode* child = parent->children; child; child = child->next) {
        if (IsElement(child, name)) {
            return child;
        }
    }
    return nullptr;
}

std::wstring Trimmed(const std::wstring& text) {
    const auto blank = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
    };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // For a text of blanks only, first is the end and last is the beginning, so this test yields
    // an empty string instead of an inverted range.
    return first < last ? std::wstring(first, last) : std::wstring();
}

// The element's text with the blanks around it dropped, as the manifest's writers lay it out.
std::wstring TextOf(const xmlNode* element) {
    xmlChar* content = xmlNodeGetContent(element);
    if (!content) {
        return {};
    }
    std::wstring text = text::Utf8ToWide(reinterpret_cast<const char*>(content));
    // libxml2 hands over an allocated copy of the content, which has to be released with xmlFree
    // once it is converted.
    xmlFree(content);
    return Trimmed(text);
}

// An absent attribute gives nullopt, but one written as "" gives an empty string, so ReadPackages
// rejects only the absent one.
std::optional<std::wstring> Attribute(const xmlNode* element, const char* name) {
    xmlChar* value =
        xmlGetNoNsProp(const_cast<xmlNode*>(element), reinterpret_cast<const xmlChar*>(name));
    if (!value) {
        return std::nullopt;
    }
    std::wstring text = text::Utf8ToWide(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

Document Parse(std::string_view body) {
    if (body.starts_with("\xEF\xBB\xBF")) {
        body.remove_prefix(3);
    }
    // Bytes that are no UTF-8 become replacement characters, as a decoder of the text would
    // make them, rather than failing the whole manifest.
    const std::string utf8 = text::WideToUtf8(text::Utf8ToWide(body));
    // The parser takes its length as an int; this bound keeps the cast below from changing the
    // value.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        return nullptr;
    }
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(xmlNewParserCtxt(),
                                                                         &xmlFreeParserCtxt);
    if (!context) {
        return nullptr;
    }
    // The text was re-encoded above, so "UTF-8" is passed explicitly to override an encoding named
    // in the XML declaration. NONET forbids network access while parsing, and the other two flags
    // silence libxml2's own reports; the error is read from the context instead.
    Document doc(xmlCtxtReadMemory(context.get(), utf8.data(), static_cast<int>(utf8.size()),
                                   nullptr, "UTF-8",
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        std::string reason = error && error->message ? error->message : "";
        // libxml2 ends its messages with a line break, which would split the log entry.
        while (!reason.empty() && reason.back() == '\n') {
            reason.pop_back();
        }
        LOG_Error("Syntax Error in XML Document\nLine: %d\nError: %s(%d)", error ? error->line : 0,
                  reason.c_str(), error ? error->code : 0);
    }
    return doc;
}

// The packages in document order; nothing when one lacks id or version or does not fit.
std::optional<std::vector<Package>> ReadPackages(const xmlNode* application,
                                                 const std::wstring& base) {
    std::vector<Package> packages;
    for (const xmlNode* node = application->children; node; node = node->next) {
        if (!IsElement(node, "package")) {
            continue;
        }
        const auto id = Attribute(node, "id");
        // Looked up only when id exists, so the single test below covers both attributes.
        const auto version = id ? Attribute(node, "version") : std::nullopt;
        if (!version) {
            return std::nullopt;
        }
        Package package;
        package.offer.url = base + *id;
        package.offer.version = *version;
        // A cut address or version would name another package: such a manifest is broken.
        if (package.offer.url.size() >= kVernixUrlChars ||
            package.offer.version.size() >= kVernixVersionChars) {
            // The limits include the terminator: a version of 63 characters fits, one of 64 is
            // refused.
            return std::nullopt;
        }
        // The description is optional and its length is not checked here; CopyOut cuts it if
        // needed.
        if (const xmlNode* desc = FirstChild(node, "desc")) {
            package.offer.desc = TextOf(desc);
        }
        package.version = ParseUpdateVersion(*version);
        packages.push_back(std::move(package));
    }
    return packages;
}

// A null buffer is skipped. chars must be at least 1, or the unsigned subtraction wraps. With
// 4096, a text of 5000 characters keeps its first 4095 plus the terminator.
void CopyOut(const std::wstring& text, wchar_t* out, std::size_t chars) {
    if (!out) {
        return;
    }
    const std::size_t length = std::min(text.size(), chars - 1);
    std::copy_n(text.data(), length, out);
    out[length] = L'\0';
}

}  // namespace

ManifestVerdict EvaluateManifest(std::string_view body, std::wstring_view currentVersion) {
    ManifestVerdict verdict{LVSC_BAD_MANIFEST, {}};
    const Document doc = Parse(body);
    const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !IsElement(root, "application")) {
        return verdict;
    }
    const xmlNode* baseLocation = FirstChild(root, "baseLocation");
    if (!baseLocation) {
        return verdict;
    }
    auto packages = ReadPackages(root, TextOf(baseLocation));
    if (!packages) {
        return verdict;
    }
    std::stable_sort(packages->begin(), packages->end(),
                     [](const Package& a, const Package& b) { return a.version < b.version; });
    const UpdateVersion running = ParseUpdateVersion(currentVersion);
    const auto newer = std::find_if(packages->begin(), packages->end(),
                                    [&](const Package& p) { return p.version > running; });
    if (newer == packages->end()) {
        verdict.result = LVSC_UP_TO_DATE;
        return verdict;
    }
    verdict.result = LVSC_NEW_VERSION;
    verdict.offer = std::move(newer->offer);
    return verdict;
}

std::int32_t CheckManifestBody(std::string_view body, std::wstring_view currentVersion,
                               wchar_t* outVersion, wchar_t* outUrl, wchar_t* outDesc) {
    const ManifestVerdict verdict = EvaluateManifest(body, currentVersion);
    if (verdict.result == LVSC_NEW_VERSION) {
        CopyOut(verdict.offer.version, outVersion, kVernixVersionChars);
        CopyOut(verdict.offer.url, outUrl, kVernixUrlChars);
        CopyOut(verdict.offer.desc, outDesc, kVernixDescChars);
    }
    return verdict.result;
}

}  // namespace vexa::vernix
