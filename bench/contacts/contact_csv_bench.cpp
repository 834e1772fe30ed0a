// Writing and reading 20,000 contacts in the program's own CSV format: the export's steps
// (contacts into the table, the table into a GB18030 file) and the import's (the file into
// contacts, one contact's rows at a time), each alone and the whole round. Reports contacts
// per second and the process's peak resident memory (it only grows: run one benchmark with
// --benchmark_filter to see its own). As a reference measured in the same run, the same file
// is read as plain lines without the CSV codec, text conversion or contacts.
// Run: build/bench/contact_csv_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/csv/contact_csv_table.h"
#include "bench/contacts/sample_contacts.h"
#include "common/contact.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kContacts = 20000;

using vexa::bench::PeakResidentMiB;

// Contacts of the kinds a phone book holds: most with a mobile number and a few items, every
// tenth one spread over several rows.
const std::vector<std::unique_ptr<vexa::Contact>>& Contacts() {
    static const auto contacts = [] {
        std::vector<std::unique_ptr<vexa::Contact>> list;
        for (int i = 0; i < kContacts; ++i) {
            auto c = vexa::bench::SampleContact(i);
            if (i % 10 == 0) {
                for (int k = 0; k < 6; ++k) {
                    c->AddPhone(vexa::phone_other, nullptr, (L"100" + std::to_wstring(k)).c_str(),
                                nullptr);
                }
                c->AddRemark(L"第一行\r\n第二行, \"引号\"");
                c->AddRemark(L"second note");
                c->SetFavorite(true);
            }
            list.push_back(std::move(c));
        }
        return list;
    }();
    return contacts;
}

std::wstring FilePath() {
    static const std::wstring path = vexa::bench::ScratchFilePath("contact_csv_bench", ".csv");
    return path;
}

void FillTable(ContactCsvTable& table) {
    table.WriteHeader();
    std::size_t row = 1;
    for (const auto& contact : Contacts()) {
        row = table.AppendContact(row, contact.get());
    }
}

void Report(benchmark::State& state) {
    state.counters["contacts/s"] =
        benchmark::Counter(kContacts, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = PeakResidentMiB();
}

void BM_WriteTable(benchmark::State& state) {
    Contacts();
    for (auto _ : state) {
        ContactCsvTable table(nullptr);
        FillTable(table);
        benchmark::DoNotOptimize(table.RowCount());
    }
    Report(state);
}

void BM_SaveFile(benchmark::State& state) {
    ContactCsvTable table(nullptr);
    FillTable(table);
    for (auto _ : state) {
        if (!table.SaveToFile(FilePath())) {
            state.SkipWithError("the file was not written");
        }
    }
    Report(state);
}

void BM_ReadFile(benchmark::State& state) {
    {
        ContactCsvTable table(nullptr);
        FillTable(table);
        table.SaveToFile(FilePath());
    }
    for (auto _ : state) {
        ContactCsvTable table(nullptr);
        const auto content = table.ReadFile(FilePath());
        benchmark::DoNotOptimize(content ? content->items.size() : 0);
    }
    Report(state);
}

void BM_ExportAndImport(benchmark::State& state) {
    Contacts();
    for (auto _ : state) {
        ContactCsvTable out(nullptr);
        FillTable(out);
        out.SaveToFile(FilePath());
        ContactCsvTable in(nullptr);
        const auto content = in.ReadFile(FilePath());
        if (!content || content->items.size() != static_cast<std::size_t>(kContacts)) {
            state.SkipWithError("contacts were lost");
        }
    }
    Report(state);
}

// Reference: the same file read as byte lines, nothing decoded.
void BM_ReferencePlainLines(benchmark::State& state) {
    {
        ContactCsvTable table(nullptr);
        FillTable(table);
        table.SaveToFile(FilePath());
    }
    for (auto _ : state) {
        std::ifstream file(vexa::text::WideToUtf8(FilePath()), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        benchmark::DoNotOptimize(lines.size());
    }
    Report(state);
}

}  // namespace

BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportAndImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferencePlainLines)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(vexa::text::WideToUtf8(FilePath()).c_str());
    return 0;
}
