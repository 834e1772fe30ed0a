// Arbitrary bytes as the link file of a contact folder holding two cards, synchronised with
// three phone contacts: the run ends as it should, whatever the file says, and still matches
// each card and each phone contact at most once. The first byte picks the mode and the base.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/contact.h"
#include "outside/merrow/sync_engine.h"
#include "platform/base/work_folder.h"

namespace {

using F = TSyncPhoneBook;
using Records = std::vector<std::unique_ptr<TSyncPhoneBook>>;

// Aborts rather than returning a failure, so the fuzzer records the input as a crash; unlike
// assert, it also works in builds that define NDEBUG.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The records point at contacts owned here. Each contact is allocated separately, so those
// pointers survive growth of the vector.
struct Phone {
    std::vector<std::unique_ptr<vexa::Contact>> contacts;
    Records records;

    void Add(std::uint64_t id, const wchar_t* name, const wchar_t* mobile) {
        contacts.push_back(std::make_unique<vexa::Contact>());
        contacts.back()->SetId(id);
        records.push_back(std::make_unique<TSyncPhoneBook>());
        records.back()->contact = contacts.back().get();
        records.back()->Text(F::full_name) = name;
        records.back()->Text(F::mobile) = mobile;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a first byte there is no mode to pick, and size - 1 below would wrap around.
    if (size == 0) {
        return 0;
    }
    std::optional<vexa::platform::WorkFolder> folder =
        vexa::platform::PrivateWorkFolder("fuzz-merrow-links");
    Check(folder.has_value());
    const std::string& root = folder->path();
    // The number is spaced here but not in the phone's record, and only the card has a note, so
    // the two sides differ in form and content.
    WriteFile(root + "/a.vcf",
              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nTEL;TYPE=CELL:138 0000 0001\r\n"
              "NOTE:a\r\nEND:VCARD\r\n");
    WriteFile(root + "/b c.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bo\r\nTEL:77\r\nEND:VCARD\r\n");
    WriteFile(root + "/.vexa-links",
              std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    Phone phone;
    phone.Add(1, L"张三", L"13800000001");
    phone.Add(2, L"Bo", L"");
    // This is the largest 64-bit id, and no card has this name.
    phone.Add(18446744073709551615ull, L"Ann", L"555");
    Records toPc;
    for (const auto& record : phone.records) {
        toPc.push_back(std::make_unique<TSyncPhoneBook>(*record));
    }

    int cardsHandedOver = 0;
    std::map<const vexa::Contact*, int> updates;
    std::vector<std::unique_ptr<vexa::Contact>> created;
    // An equal pair, so the last check also holds if no progress is ever reported.
    std::pair<int, int> lastReport{-1, -1};
    merrow::SyncCallbacks callbacks;
    callbacks.create = [&](TSyncPhoneBook* record) {
        ++cardsHandedOver;
        created.push_back(std::make_unique<vexa::Contact>());
        // The size is taken after the push, so new ids start at 101, clear of the phone's 1 and 2.
        created.back()->SetId(100 + created.size());
        record->contact = created.back().get();
        return 1;
    };
    callbacks.update = [&](TSyncPhoneBook* record) {
        ++cardsHandedOver;
        // A contact not seen before starts at 0, so a second update of the same one aborts.
        Check(++updates[record->contact] == 1);
        return 1;
    };
    callbacks.count = [&](int total, int done) {
        lastReport = {total, done};
        return 0;
    };
    // First bytes 0 to 5 cover all six pairs: 5 gives mode 2 and base 1, and 6 starts over.
    const int mode = data[0] % 3;
    const int base = (data[0] / 3) % 2;
    Check(merrow::RunSync(root, {0, base, mode, {}}, phone.records, toPc, callbacks));
    // Creations and updates share this count, so a third would mean that one of the two cards was
    // used twice.
    Check(cardsHandedOver <= 2);
    Check(lastReport.first == lastReport.second);
    return 0;
}
