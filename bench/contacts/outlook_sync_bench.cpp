// The contact synchronisation both ways over 5,000 phone contacts and 5,000 cards of the PC
// contact store (half of them the phone's, matched by name and number; the other half new
// on each side), with creation and updation callbacks that do nothing and a count callback
// that does not wait. Reports contacts per second. As references measured in the same run,
// the same 5,000 card files are only read with the vCard codec, and 5,000 cards are only
// replaced one by one, each with its own flush of file and folder.
// Run: build/bench/outlook_sync_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/contact.h"
#include "outside/brisk/brisk.h"
#include "outside/merrow/card_record.h"
#include "outside/merrow/sync_engine.h"
#include "outside/pimstore/pim_folder_store.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kContacts = 5000;
namespace fs = std::filesystem;

std::wstring NameOf(int i) {
    const wchar_t* families[] = {L"张", L"王", L"李", L"赵", L"Smith"};
    return families[i % 5] + std::to_wstring(i);
}

std::wstring NumberOf(int i) {
    return L"138" + std::to_wstring(10000000 + i);
}

// Cards 0..4999: the first half are phone contacts 2500..4999, the rest only on the PC.
void WriteCards(const std::string& folder) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int i = 0; i < kContacts; ++i) {
        const int who = i < kContacts / 2 ? kContacts / 2 + i : kContacts + i;
        TSyncPhoneBook record;
        record.Text(TSyncPhoneBook::full_name) = NameOf(who);
        record.Text(TSyncPhoneBook::mobile) = NumberOf(who);
        record.Text(TSyncPhoneBook::email_home) = L"pc" + std::to_wstring(who) + L"@example.org";
        VCardList list;
        merrow::RecordToCard(record, *list.AppendNew());
        list.Save(vexa::text::Utf8ToWide(folder + "/card" + std::to_string(i) + ".vcf").c_str());
    }
}

struct Phone {
    std::vector<std::unique_ptr<vexa::Contact>> contacts;
    std::vector<std::unique_ptr<TSyncPhoneBook>> Records() const {
        std::vector<std::unique_ptr<TSyncPhoneBook>> records;
        for (const auto& contact : contacts) {
            auto record = std::make_unique<TSyncPhoneBook>();
            record->contact = contact.get();
            record->Text(TSyncPhoneBook::full_name) = NameOf(static_cast<int>(contact->GetId()));
            record->Text(TSyncPhoneBook::mobile) = NumberOf(static_cast<int>(contact->GetId()));
            records.push_back(std::move(record));
        }
        return records;
    }
};

Phone MakePhone() {
    Phone phone;
    for (int i = 0; i < kContacts; ++i) {
        auto contact = std::make_unique<vexa::Contact>();
        contact->SetId(i);
        phone.contacts.push_back(std::move(contact));
    }
    return phone;
}

std::string BenchFolder() {
    return (fs::temp_directory_path() / ("outlook_sync_bench_" + std::to_string(::getpid())))
        .string();
}

void BM_SyncBothWays(benchmark::State& state) {
    const std::string folder = BenchFolder();
    const Phone phone = MakePhone();
    merrow::SyncCallbacks callbacks;
    callbacks.create = [](TSyncPhoneBook*) { return 1; };
    callbacks.update = [](TSyncPhoneBook*) { return 1; };
    callbacks.count = [](int, int) { return 0; };
    for (auto _ : state) {
        state.PauseTiming();
        WriteCards(folder);
        const auto memory = phone.Records();
        const auto toPc = phone.Records();
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            merrow::RunSync(folder, {0, 0, 2, "bench phone"}, memory, toPc, callbacks));
    }
    state.counters["contacts_per_s"] =
        benchmark::Counter(2.0 * kContacts * state.iterations(), benchmark::Counter::kIsRate);
    fs::remove_all(folder);
}
BENCHMARK(BM_SyncBothWays)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReferenceReadCards(benchmark::State& state) {
    const std::string folder = BenchFolder();
    WriteCards(folder);
    for (auto _ : state) {
        int read = 0;
        for (const auto& item : vexa::pim::PimFolderStore(folder, "vcf").List()) {
            VCardList list;
            list.Load(vexa::text::Utf8ToWide(item.path).c_str());
            read += list.GetCount();
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["contacts_per_s"] =
        benchmark::Counter(1.0 * kContacts * state.iterations(), benchmark::Counter::kIsRate);
    fs::remove_all(folder);
}
BENCHMARK(BM_ReferenceReadCards)->Unit(benchmark::kMillisecond)->Iterations(3);

// What replacing every card with a flush of its own costs, beside the run's single flush.
void BM_ReferenceReplaceEachCardFlushed(benchmark::State& state) {
    const std::string folder = BenchFolder();
    WriteCards(folder);
    const vexa::pim::PimFolderStore store(folder, "vcf");
    std::vector<std::pair<std::string, std::string>> cards;
    for (const auto& item : store.List()) {
        cards.emplace_back(item.id, store.Read(item.id).value_or(""));
    }
    for (auto _ : state) {
        int written = 0;
        for (const auto& [id, bytes] : cards) {
            written += store.Write(id, bytes) ? 1 : 0;
        }
        benchmark::DoNotOptimize(written);
    }
    state.counters["contacts_per_s"] =
        benchmark::Counter(1.0 * kContacts * state.iterations(), benchmark::Counter::kIsRate);
    fs::remove_all(folder);
}
BENCHMARK(BM_ReferenceReplaceEachCardFlushed)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
