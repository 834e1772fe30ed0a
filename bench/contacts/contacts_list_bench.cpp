// Listing 20,000 contacts from the simulated phone: the whole load of the contact pages
// (group list and short contact list over loopback TCP, decoding, the views in pinyin
// order), and its decoding and ordering steps alone. Reports contacts per second and the
// process's peak resident memory (the simulator, which holds the phone's copy and builds
// its reply, runs in the same process: peak_over_phone_MiB leaves out what the filled phone
// took). The peak only grows: run one benchmark with --benchmark_filter to see its own.
// Run: build/bench/contacts_list_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>
#include <string>
#include <vector>

#include "common/contact_system.h"
#include "common/package_stream.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_name_order.h"
#include "korlib/data/contact_replies.h"
#include "korlib/data/contact_system_impl.h"
#include "korlib/data/module_table.h"
#include "korlib/data/request_target.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"

namespace {

using vexa::phonesim::ContactsSection;
using vexa::phonesim::PhoneSimulator;

constexpr int kContacts = 20000;

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// The peak when the phone was filled and started.
double g_phoneReadyMiB = 0;

// The simulated phone, filled once: the sample phone's groups and contacts, topped up to
// kContacts.
PhoneSimulator& Phone() {
    static PhoneSimulator* phone = [] {
        LKW_Init();
        auto* simulator = new PhoneSimulator(vexa::phonesim::SimulatorOptions{"127.0.0.1", 0});
        {
            auto lock = simulator->Store().Lock();
            ContactsSection& section = simulator->Store().Section<ContactsSection>();
            section.FillSample(1);
            AddSampleContacts(section, 2, kContacts - static_cast<int>(section.Contacts().size()));
        }
        if (!simulator->Start()) {
            std::abort();
        }
        g_phoneReadyMiB = PeakResidentMiB();
        return simulator;
    }();
    return *phone;
}

void ReportContacts(benchmark::State& state) {
    state.counters["contacts/s"] =
        benchmark::Counter(kContacts, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = PeakResidentMiB();
    state.counters["peak_over_phone_MiB"] = PeakResidentMiB() - g_phoneReadyMiB;
}

// The contact pages' load: groups, short records, views sorted by pinyin.
void BM_LoadSimpleAll(benchmark::State& state) {
    PhoneSimulator& phone = Phone();
    auto system = MakeContactSystem(
        std::make_unique<EndpointRequestTarget>(phone.Address(), phone.ProtocolPort()));
    for (auto _ : state) {
        if (system->LoadSimpleAll() != vexa::kContactsLoaded ||
            system->GetContactCount(vexa::contact_store_all) != kContacts) {
            state.SkipWithError("the load failed");
            break;
        }
    }
    ReportContacts(state);
}

// The short-list request alone: the simulated phone builds its reply, loopback TCP carries
// it, the command connection collects it. No decoding.
void BM_ShortListTransfer(benchmark::State& state) {
    PhoneSimulator& phone = Phone();
    EndpointRequestTarget target(phone.Address(), phone.ProtocolPort());
    for (auto _ : state) {
        CommandRequest request(target);
        if (!request.Send(module_contact, contact_short_list, 0) ||
            request.Wait(ReplyWaitMs(module_contact, contact_short_list)) != kReplyComplete ||
            request.ReplyHeader().count != kContacts) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    ReportContacts(state);
}

// The short-list reply as it arrives, without its header.
const std::string& ShortListBody() {
    static const std::string body = [] {
        PhoneSimulator& phone = Phone();
        auto lock = phone.Store().Lock();
        std::string bytes;
        for (const auto& [id, contact] : phone.Store().Section<ContactsSection>().Contacts()) {
            bytes += EncodeShortContact(contact);
        }
        return bytes;
    }();
    return body;
}

void BM_DecodeShortList(benchmark::State& state) {
    const std::string& body = ShortListBody();
    const PackageHeader header{module_contact, contact_short_list, body.size() + kPackageHeaderSize,
                               1, static_cast<std::uint32_t>(kContacts)};
    for (auto _ : state) {
        CPackageStream reply;
        reply.Write(body.data(), body.size());
        reply.SeekToBegin();
        std::vector<std::unique_ptr<vexa::Contact>> contacts;
        // No group is cached here: every membership row is looked up and dropped.
        if (!DecodeShortContactReply(
                header, reply, [](std::uint64_t) { return nullptr; }, contacts)) {
            state.SkipWithError("the reply did not decode");
            break;
        }
        benchmark::DoNotOptimize(contacts.data());
    }
    ReportContacts(state);
}

void BM_SortByPinyin(benchmark::State& state) {
    const std::string& body = ShortListBody();
    const PackageHeader header{module_contact, contact_short_list, body.size() + kPackageHeaderSize,
                               1, static_cast<std::uint32_t>(kContacts)};
    CPackageStream reply;
    reply.Write(body.data(), body.size());
    reply.SeekToBegin();
    std::vector<std::unique_ptr<vexa::Contact>> contacts;
    DecodeShortContactReply(header, reply, {}, contacts);
    std::vector<vexa::Contact*> phoneOrder;
    for (const auto& contact : contacts) {
        phoneOrder.push_back(contact.get());
    }
    for (auto _ : state) {
        std::vector<vexa::Contact*> sorted = phoneOrder;
        SortContactsByName(sorted);
        benchmark::DoNotOptimize(sorted.data());
    }
    ReportContacts(state);
}

}  // namespace

BENCHMARK(BM_LoadSimpleAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShortListTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeShortList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPinyin)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
