// Maps every contact read from arbitrary bytes into a phone contact and writes that contact
// back as a vCard: whatever the file holds, the mapping neither crashes nor writes a vCard that
// cannot be read again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/contacts/vcard/vcard_mapping.h"
#include "common/contact.h"
#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_reader.h"
#include "outside/brisk/vcard_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    VCardList list;
    brisk::ByteSource source(std::string_view(reinterpret_cast<const char*>(data), size));
    brisk::ReadVCards(source, list);

    VCardList written;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (auto item = VCardToImportItem(list.GetAt(i), nullptr)) {
            ContactToVCard(item->contact.get(), written.AppendNew());
        }
    }
    std::string text;
    for (int i = 0; i < written.GetCount(); ++i) {
        brisk::AppendVCard(*written.GetAt(i), text);
    }
    VCardList again;
    brisk::ByteSource writtenSource(text);
    if (!brisk::ReadVCards(writtenSource, again) || again.GetCount() != written.GetCount()) {
        std::abort();
    }
    return 0;
}
