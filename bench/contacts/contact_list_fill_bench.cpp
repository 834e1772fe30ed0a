// Filling the contact list with 20,000 contacts from the contact cache, as the contacts page
// does for "all contacts": the time until the first rows are painted, the whole fill, and
// the heap the list takes per row. Beside it, in the same run, the reference: the same
// 20,000 names put into the skin engine's plain painted list (text rows only).
// Run: build/bench/contact_list_fill_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/contacts/contact_node_id.h"
#include "app/contacts/pb_list_helper.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "testsupport/temp_folders.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kContacts = 20000;
constexpr char kAddress[] = "127.0.0.139";

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// The simulated phone with 20,000 contacts, connected over Wi-Fi and listed once.
struct Phone {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator simulator{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    DeviceGuardState guard;
    vexa::TContactSystem* contacts = nullptr;

    Phone() {
        LKW_Init();
        simulator.Store().UseSamplePhone(1);
        {
            auto lock = simulator.Store().Lock();
            auto& section = simulator.Store().Section<vexa::phonesim::ContactsSection>();
            AddSampleContacts(section, 2, kContacts - static_cast<int>(section.Contacts().size()));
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
        contacts = session ? session->GetContactSystem() : nullptr;
        if (!contacts || contacts->LoadSimpleAll() != vexa::kContactsLoaded ||
            contacts->GetContactCount(vexa::contact_store_all) != kContacts ||
            !vexa::app::LoadAppSkin(L"" VEXA_BENCH_PRODUCT_SKIN)) {
            std::abort();
        }
    }
};

Phone& ThePhone() {
    static Phone* phone = new Phone;
    return *phone;
}

// A list that notes when its first rows were relaid out and painted.
class TimedList : public CPbListWnd {
  public:
    Clock::time_point start;
    double firstPaintMs = -1;
    void RefreshRows() override {
        CPbListWnd::RefreshRows();
        if (firstPaintMs < 0 && RowCount() > 0) {
            QImage image(GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
            GetWidget()->render(&image);
            firstPaintMs = MsSince(start);
        }
    }
};

void BM_FillAllContacts(benchmark::State& state) {
    Phone& phone = ThePhone();
    double firstPaint = 0;
    double bytesPerRow = 0;
    for (auto _ : state) {
        TimedList list;
        list.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 440, 580}, nullptr, 0);
        CPbListHelper helper(&list, phone.contacts);
        const std::size_t heapBefore = HeapInUse();
        list.start = Clock::now();
        helper.FillForNode(contact_node::kAllContacts, nullptr);
        state.PauseTiming();
        if (list.RowCount() != kContacts) {
            state.SkipWithError("the fill stopped early");
            break;
        }
        firstPaint = list.firstPaintMs;
        bytesPerRow = static_cast<double>(HeapInUse() - heapBefore) / kContacts;
        list.DestroyWindow();
        state.ResumeTiming();
    }
    state.counters["first_paint_ms"] = firstPaint;
    state.counters["heap_bytes_per_row"] = bytesPerRow;
    state.counters["rows/s"] =
        benchmark::Counter(kContacts, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillAllContacts)->Unit(benchmark::kMillisecond);

// The reference: the names alone into the skin engine's text-row list of the same window kind.
void BM_ReferenceTextRows(benchmark::State& state) {
    Phone& phone = ThePhone();
    double bytesPerRow = 0;
    for (auto _ : state) {
        CWnd window;
        window.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 150, 110}, nullptr, 0);
        vexa::app::AppStyle()->AttachLayout(window.GetSafeHwnd(), L"vexa_popup_list_wnd");
        IPlugin* rows = GetPluginByName(window.GetSafeHwnd(), L"list_ctrl");
        const std::size_t heapBefore = HeapInUse();
        for (int i = 0; i < kContacts; ++i) {
            vexa::Contact* contact = phone.contacts->GetContact(vexa::contact_store_all, i);
            rows->InsertItem(-1, CPbListWnd::NameText(*contact).c_str(), i);
        }
        state.PauseTiming();
        bytesPerRow = static_cast<double>(HeapInUse() - heapBefore) / kContacts;
        window.DestroyWindow();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_row"] = bytesPerRow;
    state.counters["rows/s"] =
        benchmark::Counter(kContacts, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReferenceTextRows)->Unit(benchmark::kMillisecond);

}  // namespace
