// Writing and reading 20,000 contacts in the program's own CSV format: the export's steps
// (contacts into the table, the table into a GB18030 file) and the import's (the file into
// the table, rows into contacts), each alone and the whole round. Reports contacts per second
// and the process's peak resident memory (it only grows: run one benchmark with
// --benchmark_filter to see its own). As a reference measured in the same run, the same file
// is read as plain lines without the CSV codec, text conversion or contacts.
// Run: build/bench/contact_csv_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/csv/contact_csv_table.h"
#include "common/contact.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kContacts = 20000;

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// Contacts of the kinds a phone book holds: most with a mobile number and a few items, every
// tenth one spread over several rows.
const std::vector<std::unique_ptr<vexa::Contact>>& Contacts() {
    static const auto contacts = [] {
        std::vector<std::unique_ptr<vexa::Contact>> list;
        const wchar_t* families[] = {L"张", L"王", L"李", L"赵", L"Smith"};
        for (int i = 0; i < kContacts; ++i) {
            auto c = std::make_unique<vexa::Contact>();
            const std::wstring n = std::to_wstring(i);
            c->SetName(vexa::name_family, families[i % 5]);
            c->SetName(vexa::name_given, (L"名" + n).c_str());
            c->AddPhone(vexa::phone_mobile, nullptr, (L"138" + n).c_str(), nullptr);
            if (i % 2 == 0) {
                c->AddPhone(vexa::phone_work, nullptr, (L"0755" + n).c_str(), nullptr);
                c->AddEmail(vexa::email_home, nullptr, (L"user" + n + L"@example.com").c_str(),
                            nullptr);
            }
            if (i % 5 == 0) {
                c->SetOrganize(L"示例公司, 深圳", L"工程师", L"研发");
                c->AddAddress(vexa::address_home, nullptr, L"科技路 1号", L"深圳", L"广东",
                              L"518000", L"中国", nullptr);
                c->SetBirthday(L"1990-05-06");
            }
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
    static const std::string path = "/tmp/contact_csv_bench_" + std::to_string(getpid()) + ".csv";
    return vexa::text::Utf8ToWide(path);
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

void BM_LoadFile(benchmark::State& state) {
    {
        ContactCsvTable table(nullptr);
        FillTable(table);
        table.SaveToFile(FilePath());
    }
    for (auto _ : state) {
        ContactCsvTable table(nullptr);
        table.LoadFile(FilePath());
        benchmark::DoNotOptimize(table.RowCount());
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
        in.LoadFile(FilePath());
        const auto items = in.ReadContacts();
        if (items.size() != static_cast<std::size_t>(kContacts)) {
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
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportAndImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReferencePlainLines)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(vexa::text::WideToUtf8(FilePath()).c_str());
    return 0;
}
