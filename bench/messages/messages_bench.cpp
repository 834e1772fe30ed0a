// 100,000 short messages with 2,000 people on the simulated phone, which runs in a process
// of its own: the list request alone as the reference (the phone's reply and loopback TCP,
// no decoding), the first load with its conversation list, a reload over a loaded cache,
// the conversation grouping alone, and deleting 1,000 and then 16,000 scattered messages in
// one call each; the messages with 50,000 contacts loaded and reloaded seven times in one
// process, beside both lists' bare replies; and 16,000 scattered messages deleted as the
// messages page deletes them, beside the same messages deleted in one call.
// peak_MiB is the PC side's peak resident memory during the benchmark (for the reload: the
// first load and the reloads), held_MiB what stays resident with the loaded cache,
// heap_MiB the heap in use. Goals: a reload peaks no higher than the first load; messages
// and contacts together stay under 300 MiB, also after seven reloads; the page's delete
// takes at most twice the one call, and as long per message with four times the messages.
// Run: build/bench/messages_bench
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/cpu_time.h"
#include "bench/peak_memory.h"
#include "bench/phone_process.h"
#include "common/contact_system.h"
#include "common/msg_info.h"
#include "common/phone_modules.h"
#include "korlib/connect/command_socket.h"
#include "korlib/data/command_request.h"
#include "korlib/data/contact_system_impl.h"
#include "korlib/data/message_lists.h"
#include "korlib/data/module_table.h"
#include "korlib/data/request_target.h"
#include "korlib/data/short_msg_system.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/sms_section.h"
#include "pinyin/KW.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kNumbers = 2000;
constexpr const char* kAddress = "127.0.0.93";

constexpr int kContacts = 50000;

std::uint16_t g_phonePort = 0;
// A second phone with the messages and kContacts contacts, for the whole device library's
// memory with both loaded.
std::uint16_t g_fullPhonePort = 0;

// A message of kMessages with kNumbers people, about 70 characters each.
vexa::phonesim::StoredSms Message(int i) {
    vexa::phonesim::StoredSms message;
    char number[24];
    std::snprintf(number, sizeof number, "%s1380%07d", i % 5 == 0 ? "+86" : "",
                  (i * 7919) % kNumbers);
    message.number = number;
    message.date = 1700000000000 + static_cast<std::int64_t>(i) * 61000;
    message.status = static_cast<std::uint8_t>(i % 20 == 0 ? 3 : 1 + i % 2);
    message.read = i % 3 != 0;
    message.text = "晚上七点在老地方见，记得带上上次说的那本书。Dinner at seven, see you there!";
    return message;
}

// Memory the previous benchmark freed goes back first, so that each peak is its own.
void StartMemoryWatch() {
    malloc_trim(0);
    vexa::bench::ResetPeakMemory();
}

void ReportMessages(benchmark::State& state, int messages) {
    state.counters["messages/s"] =
        benchmark::Counter(messages, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MiB"] = vexa::bench::PeakMemoryMiB();
}

// The phone's whole list and the conversation list built from it; the messages listed.
int LoadWithConversations(TShortMsgSystemImpl& system, std::size_t* entries = nullptr) {
    if (system.ListAll() != kListLoaded) {
        return -1;
    }
    MsgInfoList conversations;
    system.GetConversationList(conversations);
    if (entries) {
        *entries = conversations.size();
    }
    return system.GetCount();
}

// The reference: the list request, the phone's reply and loopback TCP, collected by the
// command connection; no decoding.
void BM_ListTransfer(benchmark::State& state) {
    StartMemoryWatch();
    EndpointRequestTarget target(kAddress, g_phonePort);
    for (auto _ : state) {
        CommandRequest request(target);
        if (!request.Send(module_sms, sms_list, 0) ||
            request.Wait(ReplyWaitMs(module_sms, sms_list)) != kReplyComplete ||
            request.ReplyHeader().count != kMessages) {
            state.SkipWithError("the request failed");
            break;
        }
    }
    ReportMessages(state, kMessages);
}

void BM_Load(benchmark::State& state) {
    StartMemoryWatch();
    EndpointRequestTarget target(kAddress, g_phonePort);
    std::size_t entries = 0;
    for (auto _ : state) {
        auto system = std::make_unique<TShortMsgSystemImpl>(target);
        if (LoadWithConversations(*system, &entries) != kMessages) {
            state.SkipWithError("the load failed");
            return;
        }
        state.PauseTiming();
        system.reset();
        state.ResumeTiming();
    }
    ReportMessages(state, kMessages);
    state.counters["conversation_entries"] = static_cast<double>(entries);
}

void BM_Reload(benchmark::State& state) {
    StartMemoryWatch();
    EndpointRequestTarget target(kAddress, g_phonePort);
    TShortMsgSystemImpl system(target);
    if (LoadWithConversations(system) != kMessages) {
        state.SkipWithError("the first load failed");
        return;
    }
    for (auto _ : state) {
        if (LoadWithConversations(system) != kMessages) {
            state.SkipWithError("the reload failed");
            return;
        }
    }
    ReportMessages(state, kMessages);
    state.counters["held_MiB"] = vexa::bench::ResidentMemoryMiB();
    state.counters["heap_MiB"] = vexa::bench::HeapInUseMiB();
}

void BM_BuildConversationsOnly(benchmark::State& state) {
    std::vector<MessageSummary> summaries;
    summaries.reserve(kMessages);
    for (int i = 0; i < kMessages; ++i) {
        vexa::ShortMsg message;
        const auto stored = Message(i);
        message.SetNumber(vexa::text::Utf8ToWide(stored.number).c_str());
        message.SetDateLong(static_cast<std::uint64_t>(stored.date));
        message.SetStatus(static_cast<vexa::ShortMsg::Status>(stored.status));
        message.SetMessage(
            L"晚上七点在老地方见，记得带上上次说的那本书。Dinner at seven, see you there!");
        summaries.push_back(vexa::SummarizeMessage(message));
    }
    for (auto _ : state) {
        MessageLists lists(kMsgInfoShortMessage);
        lists.Build(summaries);
        MsgInfoList conversations;
        lists.CopyConversations(conversations);
        benchmark::DoNotOptimize(conversations.size());
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// Both lists' bare replies (the contacts' short list and the messages) held at once, as
// they arrive: what the phone sends, without the PC's decoding.
bool HoldBareReplies(RequestTarget& target) {
    CommandRequest contacts(target);
    CommandRequest messages(target);
    return contacts.Send(module_contact, contact_short_list, 0) &&
           contacts.Wait(ReplyWaitMs(module_contact, contact_short_list)) == kReplyComplete &&
           messages.Send(module_sms, sms_list, 0) &&
           messages.Wait(ReplyWaitMs(module_sms, sms_list)) == kReplyComplete &&
           contacts.ReplyHeader().count == kContacts && messages.ReplyHeader().count == kMessages;
}

// The messages and 50,000 contacts (short list), loaded and then reloaded seven times, as the
// pages do after changes on the phone: the PC side's peak resident memory by the end of the
// first load and of the 1st, 2nd and 7th reload, beside the reference: the peak while both
// bare replies are held. Goal: under 300 MiB throughout.
void BM_LoadAndReloadWithContacts(benchmark::State& state) {
    constexpr int kReloads = 7;
    EndpointRequestTarget target(kAddress, g_fullPhonePort);
    for (auto _ : state) {
        StartMemoryWatch();
        state.counters["start_MiB"] = vexa::bench::ResidentMemoryMiB();
        if (!HoldBareReplies(target)) {
            state.SkipWithError("a list request failed");
            return;
        }
        state.counters["bare_replies_peak_MiB"] = vexa::bench::PeakMemoryMiB();
        StartMemoryWatch();
        TShortMsgSystemImpl messages(target);
        auto contacts =
            MakeContactSystem(std::make_unique<EndpointRequestTarget>(kAddress, g_fullPhonePort));
        for (int load = 0; load <= kReloads; ++load) {
            if (contacts->LoadSimpleAll() != vexa::kContactsLoaded ||
                contacts->GetContactCount(vexa::contact_store_all) != kContacts ||
                LoadWithConversations(messages) != kMessages) {
                state.SkipWithError("a load failed");
                return;
            }
            if (load == 0) {
                state.counters["first_peak_MiB"] = vexa::bench::PeakMemoryMiB();
            } else if (load == 1 || load == 2 || load == kReloads) {
                state.counters["reload" + std::to_string(load) + "_peak_MiB"] =
                    vexa::bench::PeakMemoryMiB();
            }
        }
        state.counters["held_MiB"] = vexa::bench::ResidentMemoryMiB();
        state.counters["heap_MiB"] = vexa::bench::HeapInUseMiB();
    }
}

// Deletes state.range(0) messages spread evenly over the loaded cache in one call; the
// phone keeps the rest for the next run. Timed: the call alone.
void BM_DeleteScattered(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    EndpointRequestTarget target(kAddress, g_phonePort);
    for (auto _ : state) {
        state.PauseTiming();
        TShortMsgSystemImpl system(target);
        const int loaded = LoadWithConversations(system);
        if (loaded < static_cast<int>(count)) {
            state.SkipWithError("the load failed");
            return;
        }
        std::vector<vexa::ShortMsg*> doomed;
        const std::size_t step = static_cast<std::size_t>(loaded) / count;
        for (std::size_t i = 0; i < count; ++i) {
            doomed.push_back(system.GetAt(static_cast<int>(i * step)));
        }
        state.ResumeTiming();
        if (!system.DeleteShortMsgs(doomed) ||
            system.GetCount() != loaded - static_cast<int>(count)) {
            state.SkipWithError("the delete failed");
            return;
        }
        state.counters["of_messages"] = loaded;
    }
}

// Phones of kMessages and of 4 * kMessages messages, two of each: one for the page's delete
// and one for the reference.
constexpr int kDeleteScales[] = {1, 4};
std::vector<std::uint16_t> g_deletePhonePorts;  // per scale: page phone, reference phone
constexpr std::size_t kPageDeleted = 16000;
constexpr std::size_t kPageBatch = 30;  // ids per request, as the messages page sends them

// The ids of `count` messages spread evenly over the loaded cache.
std::vector<std::uint64_t> ScatteredIds(TShortMsgSystemImpl& system, std::size_t count) {
    std::vector<std::uint64_t> ids;
    const std::size_t step = static_cast<std::size_t>(system.GetCount()) / count;
    for (std::size_t i = 0; i < count; ++i) {
        ids.push_back(system.GetAt(static_cast<int>(i * step))->GetId());
    }
    return ids;
}

struct DeleteTimes {
    double seconds = 0;
    double cpuSeconds = 0;
};

// Loads the phone's messages and deletes kPageDeleted of them in requests of `batch` ids.
std::optional<DeleteTimes> DeleteScattered(std::uint16_t port, std::size_t batch) {
    EndpointRequestTarget target(kAddress, port);
    TShortMsgSystemImpl system(target);
    const int loaded = LoadWithConversations(system);
    if (loaded < static_cast<int>(kPageDeleted)) {
        return std::nullopt;
    }
    const std::vector<std::uint64_t> ids = ScatteredIds(system, kPageDeleted);
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = vexa::bench::ProcessCpuSeconds();
    for (std::size_t at = 0; at < ids.size(); at += batch) {
        const std::size_t end = std::min(ids.size(), at + batch);
        if (!system.DeleteShortMsgsById({ids.begin() + static_cast<std::ptrdiff_t>(at),
                                         ids.begin() + static_cast<std::ptrdiff_t>(end)})) {
            return std::nullopt;
        }
    }
    DeleteTimes times;
    times.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.cpuSeconds = vexa::bench::ProcessCpuSeconds() - cpuStart;
    if (system.GetCount() != loaded - static_cast<int>(kPageDeleted)) {
        return std::nullopt;
    }
    return times;
}

// 16,000 scattered messages deleted as the messages page deletes them, 30 ids per request,
// with kMessages (Arg 1) and four times as many (Arg 4) cached; the reference beside it: the
// same selection deleted in one call on a twin phone. Goals: page_s at most twice
// one_call_s; page_us_per_message the same at both sizes.
void BM_PageDelete(benchmark::State& state) {
    const auto scale = static_cast<std::size_t>(state.range(0));
    const std::size_t phone = scale == 1 ? 0 : 2;
    for (auto _ : state) {
        const auto page = DeleteScattered(g_deletePhonePorts.at(phone), kPageBatch);
        const auto oneCall = DeleteScattered(g_deletePhonePorts.at(phone + 1), kPageDeleted);
        if (!page || !oneCall) {
            state.SkipWithError("a delete failed");
            return;
        }
        state.SetIterationTime(page->seconds);
        state.counters["cached"] = static_cast<double>(scale * kMessages);
        state.counters["page_s"] = page->seconds;
        state.counters["page_cpu_s"] = page->cpuSeconds;
        state.counters["one_call_s"] = oneCall->seconds;
        state.counters["one_call_cpu_s"] = oneCall->cpuSeconds;
        state.counters["page_to_one_call"] = page->seconds / oneCall->seconds;
        state.counters["page_us_per_message"] = page->seconds * 1e6 / kPageDeleted;
    }
}

}  // namespace

BENCHMARK(BM_ListTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildConversationsOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndReloadWithContacts)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeleteScattered)
    ->Arg(1000)
    ->Arg(16000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PageDelete)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv) {
    const auto fillScaled = [](int scale) {
        return [scale](vexa::phonesim::PhoneStore& store) {
            auto& sms = store.Section<vexa::phonesim::SmsSection>();
            for (int i = 0; i < scale * kMessages; ++i) {
                sms.Store(Message(i));
            }
        };
    };
    const auto fillMessages = fillScaled(1);
    const auto fillBoth = [&](vexa::phonesim::PhoneStore& store) {
        fillMessages(store);
        auto& contacts = store.Section<vexa::phonesim::ContactsSection>();
        contacts.FillSample(1);
        AddSampleContacts(contacts, 2, kContacts - static_cast<int>(contacts.Contacts().size()));
    };
    LKW_Init();
    std::vector<vexa::bench::PhoneFiller> fillers = {fillMessages, fillBoth};
    for (const int scale : kDeleteScales) {
        fillers.push_back(fillScaled(scale));
        fillers.push_back(fillScaled(scale));
    }
    const auto ports = vexa::bench::ServePhonesInChild(kAddress, fillers);
    if (!ports) {
        std::fprintf(stderr, "the simulated phones cannot serve\n");
        return 1;
    }
    g_phonePort = ports->at(0);
    g_fullPhonePort = ports->at(1);
    g_deletePhonePorts.assign(ports->begin() + 2, ports->end());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
