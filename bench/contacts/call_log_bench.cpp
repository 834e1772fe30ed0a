// The call log view over 20,000 calls of 2,000 numbers: a reload (grouping the session's call
// records per number, newest first, and filling the number list with all calls) and a class
// switch (missed calls, then all calls again), in milliseconds. Beside them, in the same run,
// the reference: grouping the same records by walking the groups made so far for each call,
// which grows with the square of the numbers. The project's figure: the reload and the switch
// each within 300 ms at this size, and the grouping itself far below the walk.
// Run: build/bench/call_log_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/contacts/call_record_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "common/call_record.h"
#include "common/call_record_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/modules/call_log_section.h"
#include "phonesim/simulator.h"
#include "testsupport/temp_folders.h"

namespace {

constexpr char kAddress[] = "127.0.0.237";
constexpr int kCalls = 20000;
constexpr int kNumbers = 2000;

struct Phone {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator simulator{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    DeviceGuardState guard;
    CWnd frame;
    CCallRecordWnd view;
    vexa::TCallRecordSystem* store = nullptr;

    Phone() {
        simulator.Store().UseSamplePhone(1);
        {
            auto& log = simulator.Store().Section<vexa::phonesim::CallLogSection>();
            log.calls.clear();
            for (int i = 0; i < kCalls; ++i) {
                vexa::phonesim::PhoneCall call;
                call.number = "1380000" + std::to_string(10000 + (i * 7) % kNumbers);
                call.type = static_cast<std::uint8_t>((i + i / kNumbers) % 5 + 1);
                call.date = 1600000000000LL + i * 60000LL;
                call.duration = 30 + i % 600;
                log.Add(call);
            }
        }
        if (!simulator.Start() || !simulator.Discovery().Start(kAddress, 0)) {
            std::abort();
        }
        folders.WriteFile("program/Korlib.ini",
                          "[bridge]\nProgram=no-such-folder/adb\n[phone]\nChannelPort=" +
                              std::to_string(simulator.ProtocolPort()) +
                              "\n[discovery]\nAddress=" + kAddress +
                              "\nPort=" + std::to_string(simulator.Discovery().Port()) + "\n");
        int error = 0;
        vexa::TSession* session = korInitialize()->OpenWifiSession(L"1234", &error);
        store = session ? session->GetCallRecordSystem() : nullptr;
        if (!store || store->ListAll() != 0 || store->GetCount() != kCalls ||
            !vexa::app::LoadAppSkin(L"" VEXA_BENCH_PRODUCT_SKIN)) {
            std::abort();
        }
        frame.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 798, 529}, nullptr, 0);
        AfxSetMainWnd(&frame);
        view.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 798, 529},
                      frame.GetSafeHwnd(), 105);
    }
};

Phone& ThePhone() {
    static Phone* phone = new Phone;
    return *phone;
}

void BM_Reload(benchmark::State& state) {
    Phone& phone = ThePhone();
    for (auto _ : state) {
        benchmark::DoNotOptimize(phone.view.ReloadGroups());
        phone.view.ShowClass(-3);
    }
    QCoreApplication::processEvents();
    state.counters["groups"] = static_cast<double>(phone.view.Groups().size());
    state.counters["rows"] = static_cast<double>(phone.view.Rows().size());
}
BENCHMARK(BM_Reload)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ClassSwitch(benchmark::State& state) {
    Phone& phone = ThePhone();
    phone.view.ReloadGroups();
    for (auto _ : state) {
        phone.view.ShowClass(-4);
        phone.view.ShowClass(-3);
    }
    QCoreApplication::processEvents();
}
BENCHMARK(BM_ClassSwitch)->Unit(benchmark::kMillisecond)->Iterations(5);

// Reference: the same grouping by a walk over the groups made so far for every call.
void BM_ReferenceGroupingByWalk(benchmark::State& state) {
    Phone& phone = ThePhone();
    for (auto _ : state) {
        std::vector<std::pair<std::wstring, std::vector<vexa::CallRecord*>>> groups;
        for (int i = 0; i < phone.store->GetCount(); ++i) {
            vexa::CallRecord* record = phone.store->GetAt(i);
            const std::wstring number = record->GetNumber();
            auto found = groups.begin();
            while (found != groups.end() && found->first != number) {
                ++found;
            }
            if (found == groups.end()) {
                groups.push_back({number, {}});
                found = groups.end() - 1;
            }
            found->second.push_back(record);
        }
        benchmark::DoNotOptimize(groups.size());
    }
}
BENCHMARK(BM_ReferenceGroupingByWalk)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
