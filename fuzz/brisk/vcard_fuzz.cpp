// Reads arbitrary bytes as a vCard file. Whatever was read is written as vCard 3.0 and must
// read back whole, as the same number of contacts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_reader.h"
#include "outside/brisk/vcard_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    VCardList list;
    brisk::ByteSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    brisk::ReadVCards(source, list);

    std::string written;
    for (int i = 0; i < list.GetCount(); ++i) {
        brisk::AppendVCard(*list.GetAt(i), written);
    }
    VCardList again;
    brisk::ByteSource writtenSource(written);
    if (!brisk::ReadVCards(writtenSource, again) || again.GetCount() != list.GetCount()) {
        std::abort();
    }
    return 0;
}
