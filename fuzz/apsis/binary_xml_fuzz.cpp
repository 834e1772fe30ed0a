// Feeds arbitrary bytes to the compiled-XML decoder as an AndroidManifest.xml would bring
// them, then reads the manifest values and every string of the pool. Nothing may read
// outside the input, and a document that decodes must be self-consistent.
#include <cstdint>
#include <cstdlib>

#include "outside/apsis/binary_xml.h"
#include "outside/apsis/manifest.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<vexa::apsis::XmlDocument> document =
        vexa::apsis::DecodeBinaryXml({data, size});
    if (!document) {
        return 0;
    }
    for (const vexa::apsis::XmlElement& element : document->elements) {
        Check(element.depth >= 1);
        Check(element.attributes.size() <= size / 20);
    }
    for (std::uint32_t i = 0; i < document->strings.size(); ++i) {
        const auto wide = document->strings.Wide(i);
        const auto narrow = document->strings.Utf8(i);
        Check(wide.has_value() == narrow.has_value());
        if (wide) {
            Check(wide->size() <= size);
        }
    }
    vexa::apsis::ReadManifestValues(*document);
    return 0;
}
