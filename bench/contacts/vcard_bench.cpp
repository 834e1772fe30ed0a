// 20,000 contacts through vCard files: the export's steps (contacts mapped into vCard objects,
// the list written as vCard 3.0) and the import's (the file parsed, the vCard objects mapped
// into contacts), and the whole round. Reports contacts per second and the process's peak
// resident memory (it only grows: run one benchmark with --benchmark_filter to see its own).
// As a reference measured in the same run, the same file is read as plain lines, nothing
// decoded.
// Run: build/bench/vcard_bench
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/vcard/vcard_mapping.h"
#include "bench/contacts/sample_contacts.h"
#include "common/contact.h"
#include "outside/brisk/brisk.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kContacts = 20000;

using vexa::bench::PeakResidentMiB;

// Contacts of the kinds a phone book holds; every twentieth one has a 4 KiB photo.
const std::vector<std::unique_ptr<vexa::Contact>>& Contacts() {
    static const auto contacts = [] {
        std::vector<std::unique_ptr<vexa::Contact>> list;
        const std::vector<unsigned char> photo = [] {
            std::vector<unsigned char> bytes(4096);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = static_cast<unsigned char>(i * 7);
            }
            bytes[0] = 0xFF;
            bytes[1] = 0xD8;
            return bytes;
        }();
        for (int i = 0; i < kContacts; ++i) {
            auto c = vexa::bench::SampleContact(i);
            if (i % 5 == 0) {
                c->AddIM(vexa::im_qq, (L"10" + std::to_wstring(i)).c_str(), nullptr);
            }
            if (i % 10 == 0) {
                c->AddRemark(L"第一行\n第二行; with, marks");
            }
            if (i % 20 == 0) {
                c->SetIcon(photo.data(), static_cast<unsigned>(photo.size()));
            }
            list.push_back(std::move(c));
        }
        return list;
    }();
    return contacts;
}

std::wstring FilePath() {
    static const std::wstring path = vexa::bench::ScratchFilePath("vcard_bench", ".vcf");
    return path;
}

void FillList(VCardList& list) {
    for (const auto& contact : Contacts()) {
        ContactToVCard(contact.get(), list.AppendNew());
    }
}

void WriteFile() {
    VCardList list;
    FillList(list);
    list.Save(FilePath().c_str());
}

void Report(benchmark::State& state) {
    state.counters["contacts/s"] =
        benchmark::Counter(kContacts, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = PeakResidentMiB();
}

void BM_MapAndSave(benchmark::State& state) {
    Contacts();
    for (auto _ : state) {
        VCardList list;
        FillList(list);
        if (!list.Save(FilePath().c_str())) {
            state.SkipWithError("the file was not written");
        }
    }
    Report(state);
}

void BM_LoadAndMap(benchmark::State& state) {
    WriteFile();
    for (auto _ : state) {
        VCardList list;
        list.Load(FilePath().c_str());
        std::size_t items = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            items += VCardToImportItem(list.GetAt(i), nullptr) ? 1 : 0;
        }
        if (items != static_cast<std::size_t>(kContacts)) {
            state.SkipWithError("contacts were lost");
        }
    }
    Report(state);
}

void BM_ExportAndImport(benchmark::State& state) {
    Contacts();
    for (auto _ : state) {
        WriteFile();
        VCardList list;
        list.Load(FilePath().c_str());
        std::vector<std::unique_ptr<ContactImportItem>> items;
        for (int i = 0; i < list.GetCount(); ++i) {
            items.push_back(VCardToImportItem(list.GetAt(i), nullptr));
        }
        benchmark::DoNotOptimize(items.size());
    }
    Report(state);
}

// Reference: the same file read as byte lines, nothing decoded.
void BM_ReferencePlainLines(benchmark::State& state) {
    WriteFile();
    for (auto _ : state) {
        std::ifstream file(vexa::text::WideToUtf8(FilePath()), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(std::move(line));
        }
        benchmark::DoNotOptimize(lines.size());
    }
    Report(state);
}

}  // namespace

BENCHMARK(BM_MapAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAndImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferencePlainLines)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::remove(vexa::text::WideToUtf8(FilePath()).c_str());
    return 0;
}
