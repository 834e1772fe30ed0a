// The contact pages' load of 20,000 and 50,000 contacts from the simulated phone (group
// list and short contact list over loopback TCP, decoding, the views in pinyin order), a
// reload over a loaded cache, and the short-list request alone as the reference: what the
// phone's reply and loopback TCP cost without the PC's decoding. The phones run in a
// process of their own: peak_MiB is the PC side's peak resident memory during the
// benchmark (for the reload: the first load and the reloads), held_MiB what stays resident
// with the loaded cache. Goal: under 300 MiB peak with 50,000 contacts loaded and reloaded.
// The details of 2,000 contacts loaded one by one from each phone follow, beside the same
// requests sent bare: the time per detail must not grow with the cache, nor the cache's
// part of it alone (Reconcile, without TCP). The decoding and ordering steps alone follow,
// and every display name asked for as a search does, on 20,000 contacts without TCP.
// Run: build/bench/contacts_list_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/cpu_time.h"
#include "bench/peak_memory.h"
#include "bench/phone_process.h"
#include "common/contact_system.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_cache.h"
#include "korlib/data/contact_name_order.h"
#include "korlib/data/contact_replies.h"
#include "korlib/data/contact_system_impl.h"
#include "korlib/data/module_table.h"
#include "korlib/data/request_target.h"
#include "phonesim/modules/contacts_codec.h"
#include "phonesim/modules/contacts_section.h"
#include "pinyin/KW.h"

namespace {

using vexa::phonesim::ContactsSection;

constexpr const char* kPhoneAddress = "127.0.0.94";
const std::vector<int> kPhoneSizes = {20000, 50000};
constexpr int kStepContacts = 20000;

// The sample phone's groups and contacts, topped up to `contacts`.
void FillContacts(ContactsSection& section, int contacts) {
    section.FillSample(1);
    AddSampleContacts(section, 2, contacts - static_cast<int>(section.Contacts().size()));
}

// The phone-channel port of the phone with that many contacts.
std::vector<std::uint16_t> g_phonePorts;

std::uint16_t PortOf(int contacts) {
    for (std::size_t i = 0; i < kPhoneSizes.size(); ++i) {
        if (kPhoneSizes[i] == contacts) {
            return g_phonePorts[i];
        }
    }
    return 0;
}

// Memory the previous benchmark freed goes back first, so that each peak is its own.
void StartMemoryWatch() {
    malloc_trim(0);
    vexa::bench::ResetPeakMemory();
}

void ReportContacts(benchmark::State& state, int contacts) {
    state.counters["contacts/s"] =
        benchmark::Counter(contacts, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = vexa::bench::PeakMemoryMiB();
}

bool Load(vexa::TContactSystem& system, int contacts) {
    return system.LoadSimpleAll() == vexa::kContactsLoaded &&
           system.GetContactCount(vexa::contact_store_all) == contacts;
}

std::unique_ptr<vexa::TContactSystem> MakeSystem(int contacts) {
    return MakeContactSystem(
        std::make_unique<EndpointRequestTarget>(kPhoneAddress, PortOf(contacts)));
}

// The reference: the short-list request, the phone's reply and loopback TCP, collected by
// the command connection; no decoding.
void BM_ShortListTransfer(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    StartMemoryWatch();
    EndpointRequestTarget target(kPhoneAddress, PortOf(contacts));
    for (auto _ : state) {
        CommandRequest request(target);
        if (!request.Send(module_contact, contact_short_list, 0) ||
            request.Wait(ReplyWaitMs(module_contact, contact_short_list)) != kReplyComplete ||
            request.ReplyHeader().count != static_cast<std::uint32_t>(contacts)) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    ReportContacts(state, contacts);
}

// The contact pages' first load: a new system each time.
void BM_Load(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    StartMemoryWatch();
    for (auto _ : state) {
        auto system = MakeSystem(contacts);
        if (!Load(*system, contacts)) {
            state.SkipWithError("the load failed");
            break;
        }
        state.PauseTiming();
        system.reset();
        state.ResumeTiming();
    }
    ReportContacts(state, contacts);
}

// Loading again over a loaded cache, as the pages do after a change on the phone.
void BM_Reload(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    StartMemoryWatch();
    auto system = MakeSystem(contacts);
    if (!Load(*system, contacts)) {
        state.SkipWithError("the first load failed");
        return;
    }
    for (auto _ : state) {
        if (!Load(*system, contacts)) {
            state.SkipWithError("the reload failed");
            break;
        }
    }
    ReportContacts(state, contacts);
    state.counters["held_MiB"] = vexa::bench::ResidentMemoryMiB();
    state.counters["heap_MiB"] = vexa::bench::HeapInUseMiB();
}

// The short-list reply of kStepContacts contacts as it arrives, without its header.
const std::string& ShortListBody() {
    static const std::string body = [] {
        ContactsSection section;
        FillContacts(section, kStepContacts);
        std::string bytes;
        for (const auto& [id, contact] : section.Contacts()) {
            bytes += EncodeShortContact(contact);
        }
        return bytes;
    }();
    return body;
}

std::vector<std::unique_ptr<vexa::Contact>> DecodeBody() {
    const std::string& body = ShortListBody();
    const PackageHeader header{module_contact, contact_short_list, body.size() + kPackageHeaderSize,
                               1, static_cast<std::uint32_t>(kStepContacts)};
    CPackageStream reply;
    reply.Write(body.data(), body.size());
    reply.SeekToBegin();
    std::vector<std::unique_ptr<vexa::Contact>> contacts;
    // No group is cached here: every membership row is looked up and dropped.
    if (!DecodeShortContactReply(
            header, reply, [](std::uint64_t) { return nullptr; }, contacts)) {
        contacts.clear();
    }
    return contacts;
}

void BM_DecodeShortList(benchmark::State& state) {
    StartMemoryWatch();
    for (auto _ : state) {
        const auto contacts = DecodeBody();
        if (contacts.size() != kStepContacts) {
            state.SkipWithError("the reply did not decode");
            break;
        }
        benchmark::DoNotOptimize(contacts.data());
    }
    ReportContacts(state, kStepContacts);
}

void BM_SortByPinyin(benchmark::State& state) {
    const auto contacts = DecodeBody();
    std::vector<vexa::Contact*> phoneOrder;
    for (const auto& contact : contacts) {
        phoneOrder.push_back(contact.get());
    }
    for (auto _ : state) {
        std::vector<vexa::Contact*> sorted = phoneOrder;
        SortContactsByName(sorted);
        benchmark::DoNotOptimize(sorted.data());
    }
    ReportContacts(state, kStepContacts);
}

// Every contact's display name, as a search over the names asks for them on each keystroke.
void BM_DisplayNames(benchmark::State& state) {
    const auto contacts = DecodeBody();
    for (auto _ : state) {
        std::size_t characters = 0;
        for (const auto& contact : contacts) {
            characters += contact->GetFullName().size();
        }
        benchmark::DoNotOptimize(characters);
    }
    ReportContacts(state, kStepContacts);
}

// The details of kDetailed contacts spread evenly over a loaded cache, loaded one by one as
// the backup's contacts writer loads every contact's: each load costs the same whatever
// the cache holds when the writer is linear. The reference beside it: the same detail
// requests sent bare (the phone's reply and loopback TCP, no decoding, no cache).
constexpr int kDetailed = 2000;

void BM_LoadDetails(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    auto system = MakeSystem(contacts);
    EndpointRequestTarget target(kPhoneAddress, PortOf(contacts));
    if (!Load(*system, contacts)) {
        state.SkipWithError("the load failed");
        return;
    }
    std::vector<vexa::Contact*> chosen;
    for (int i = 0; i < kDetailed; ++i) {
        chosen.push_back(system->GetContact(vexa::contact_store_all, i * (contacts / kDetailed)));
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = vexa::bench::ProcessCpuSeconds();
        for (vexa::Contact* contact : chosen) {
            if (!system->LoadDetail(contact)) {
                state.SkipWithError("a detail load failed");
                return;
            }
        }
        const double cpu = vexa::bench::ProcessCpuSeconds() - cpuStart;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const auto bareStart = std::chrono::steady_clock::now();
        for (const vexa::Contact* contact : chosen) {
            CPackageStream body;
            body.WriteInt64(static_cast<std::int64_t>(contact->GetId()));
            CommandRequest request(target);
            if (!request.Send(module_contact, contact_full_record, 0, &body) ||
                request.Wait(ReplyWaitMs(module_contact, contact_full_record)) != kReplyComplete) {
                state.SkipWithError("a bare detail request failed");
                return;
            }
        }
        const double bare =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();
        state.SetIterationTime(wall);
        state.counters["cached"] = contacts;
        state.counters["us_per_detail"] = wall * 1e6 / kDetailed;
        state.counters["cpu_us_per_detail"] = cpu * 1e6 / kDetailed;
        state.counters["bare_us_per_detail"] = bare * 1e6 / kDetailed;
    }
}

// The cache's part of a detail load alone, without TCP: Reconcile of kDetailed contacts
// spread over a cache of state.range(0) contacts in three groups, a third of them
// favourites. Goal: ns_per_reconcile the same at both sizes (the backup's contacts writer
// reconciles every contact once).
void BM_Reconcile(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    ContactCache cache;
    for (std::uint64_t id = 1; id <= 3; ++id) {
        auto group = std::make_unique<vexa::Group>();
        group->SetId(id);
        group->SetName(L"group");
        cache.AddGroup(std::move(group));
    }
    std::vector<std::unique_ptr<vexa::Contact>> loaded;
    for (int i = 0; i < contacts; ++i) {
        auto contact = std::make_unique<vexa::Contact>();
        contact->SetId(static_cast<std::uint64_t>(i) + 1);
        contact->SetName(vexa::name_given, L"name");
        if (i % 4 != 0) {
            contact->AssignToGroup(cache.GroupAt(i % 3));
        }
        contact->SetFavorite(i % 3 == 0);
        loaded.push_back(std::move(contact));
    }
    cache.AdoptLoaded(std::move(loaded));
    std::vector<vexa::Contact*> chosen;
    for (int i = 0; i < kDetailed; ++i) {
        chosen.push_back(cache.At(i * (contacts / kDetailed)));
    }
    for (auto _ : state) {
        for (vexa::Contact* contact : chosen) {
            cache.Reconcile(contact);
        }
    }
    state.counters["cached"] = contacts;
    state.counters["ns_per_reconcile"] = benchmark::Counter(
        static_cast<double>(kDetailed),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PhoneSizes(benchmark::internal::Benchmark* benchmark) {
    for (const int contacts : kPhoneSizes) {
        benchmark->Arg(contacts);
    }
}

}  // namespace

BENCHMARK(BM_ShortListTransfer)->Apply(PhoneSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Apply(PhoneSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reload)->Apply(PhoneSizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadDetails)
    ->Apply(PhoneSizes)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_Reconcile)->Apply(PhoneSizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeShortList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPinyin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayNames)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    LKW_Init();
    std::vector<vexa::bench::PhoneFiller> fillers;
    for (const int contacts : kPhoneSizes) {
        fillers.push_back([contacts](vexa::phonesim::PhoneStore& store) {
            FillContacts(store.Section<ContactsSection>(), contacts);
        });
    }
    const auto ports = vexa::bench::ServePhonesInChild(kPhoneAddress, fillers);
    if (!ports) {
        std::fprintf(stderr, "the simulated phones cannot serve\n");
        return 1;
    }
    g_phonePorts = *ports;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
