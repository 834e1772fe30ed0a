// Feeds arbitrary bytes to the XML wrapper as a file's content, the way offer files, theme
// descriptions and store caches reach it. A document that loads is walked whole (texts and
// attributes of every element), saved, and must load again with the same elements.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/ui/xml_manager.h"
#include "platform/base/text_convert.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::string TempPath(const char* suffix) {
    return (std::filesystem::temp_directory_path() /
            ("xml_document_fuzz." + std::to_string(getpid()) + suffix))
        .string();
}

std::size_t WalkElements(CXMLManager& document) {
    XmlNodeList elements;
    Check(document.SelectNodes(L"//*", nullptr, elements));
    for (xmlNode* element : elements) {
        std::wstring value;
        CXMLManager::GetAttribute(element, L"name", value);
        CXMLManager::GetText(element);
    }
    return elements.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = TempPath(".xml");
    static const std::string saved = TempPath(".saved.xml");
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    CXMLManager document;
    if (!document.LoadFile(vexa::text::Utf8ToWide(input))) {
        Check(document.Document() == nullptr);
        return 0;
    }
    XmlNodeList roots;
    long rootCount = -1;
    Check(document.GetRootElements(roots, &rootCount));
    Check(rootCount == static_cast<long>(roots.size()));
    const std::size_t elements = WalkElements(document);

    Check(document.Save(vexa::text::Utf8ToWide(saved)));
    CXMLManager again;
    Check(again.LoadFile(vexa::text::Utf8ToWide(saved)));
    Check(WalkElements(again) == elements);
    return 0;
}
