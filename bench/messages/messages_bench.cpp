// Loading 100,000 short messages from the simulated phone over loopback TCP and building
// their conversation list, and the list build alone. Reports messages per second and the
// process's peak resident memory. Run: build/bench/messages_bench
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "common/msg_info.h"
#include "korlib/data/message_lists.h"
#include "korlib/data/request_target.h"
#include "korlib/data/short_msg_system.h"
#include "phonesim/modules/sms_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"

namespace {

constexpr int kMessages = 100000;
constexpr int kNumbers = 2000;
constexpr const char* kAddress = "127.0.0.93";

// A phone with kMessages messages with kNumbers people, about 70 characters each.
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

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_ListAndBuildConversations(benchmark::State& state) {
    vexa::phonesim::PhoneSimulator simulator(vexa::phonesim::SimulatorOptions{kAddress, 0});
    {
        auto lock = simulator.Store().Lock();
        auto& sms = simulator.Store().Section<vexa::phonesim::SmsSection>();
        for (int i = 0; i < kMessages; ++i) {
            sms.Store(Message(i));
        }
    }
    if (!simulator.Start()) {
        state.SkipWithError("the simulator cannot listen");
        return;
    }
    EndpointRequestTarget target(kAddress, simulator.ProtocolPort());
    TShortMsgSystemImpl system(target);
    std::size_t entries = 0;
    for (auto _ : state) {
        if (system.ListAll() != kListLoaded) {
            state.SkipWithError("the list request failed");
            return;
        }
        MsgInfoList conversations;
        system.GetConversationList(conversations);
        entries = conversations.size();
        simulator.Requests().Clear();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    state.counters["conversation_entries"] = static_cast<double>(entries);
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_ListAndBuildConversations)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_BuildConversationsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
