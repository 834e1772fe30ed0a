// Deleting 8,000 checked contacts from the contacts page, as the user does (the page's worker
// sends them in requests of 10), with 50,000 contacts on the simulated phone (Arg 1) and
// with four times as many (Arg 4). Beside it, in the same run and on the same phone filled
// again: the reference, the same share of contacts deleted in one call of the contact
// system, and the contact system alone deleting them in requests of 10 (no page).
// Goals: page_s at most twice one_call_s; page_us_per_contact the same at both sizes.
// Run: build/bench/contact_delete_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/contact_page.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/skin_objects.h"
#include "bench/cpu_time.h"
#include "bench/wifi_session.h"
#include "common/call_record_system.h"
#include "common/contact.h"
#include "common/contact_system.h"
#include "common/session.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "platform/ui/window_bridge.h"
#include "testsupport/temp_folders.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kContacts = 50000;
constexpr int kDeleted = 8000;
constexpr std::size_t kBatch = 10;  // contacts per request, as the page sends them
constexpr char kAddress[] = "127.0.0.141";

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Timed {
    double seconds = 0;
    double cpuSeconds = 0;
};

// Runs the work and says how long it took; the phone runs in this process, so the CPU time
// is the phone's and the PC side's together.
Timed Time(const std::function<void()>& work) {
    const auto start = Clock::now();
    const double cpuStart = vexa::bench::ProcessCpuSeconds();
    work();
    return {SecondsSince(start), vexa::bench::ProcessCpuSeconds() - cpuStart};
}

// The simulated sample phone over a Wi-Fi session, with the product skin and a main window
// for the page's dialogs.
struct Phone {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator simulator{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    DeviceGuardState guard;
    CWnd host;
    vexa::TContactSystem* contacts = nullptr;
    std::uint32_t seed = 2;

    Phone() {
        LKW_Init();
        simulator.Store().UseSamplePhone(1);
        vexa::TSession* session =
            vexa::bench::OpenSimulatedWifiSession(simulator, folders, kAddress);
        contacts = session ? session->GetContactSystem() : nullptr;
        // The page shows its lists once both the contacts and the call log are loaded.
        if (!contacts || session->GetCallRecordSystem()->ListAll() != 0 ||
            !vexa::app::LoadAppSkin(L"" VEXA_BENCH_PRODUCT_SKIN) ||
            !host.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 980, 600}, nullptr,
                           0)) {
            std::abort();
        }
        AfxSetMainWnd(&host);
    }

    // Tops the phone's contacts up to `count` with new sample contacts and loads them.
    bool FillAndLoad(int count) {
        {
            auto lock = simulator.Store().Lock();
            auto& section = simulator.Store().Section<vexa::phonesim::ContactsSection>();
            AddSampleContacts(section, ++seed, count - static_cast<int>(section.Contacts().size()));
        }
        return contacts->LoadSimpleAll() == vexa::kContactsLoaded &&
               contacts->GetContactCount(vexa::contact_store_all) == count;
    }

    // `count` cached contacts spread evenly over the all view.
    std::vector<vexa::Contact*> Scattered(int count) {
        std::vector<vexa::Contact*> chosen;
        const int step = contacts->GetContactCount(vexa::contact_store_all) / count;
        for (int i = 0; i < count; ++i) {
            chosen.push_back(contacts->GetContact(vexa::contact_store_all, i * step));
        }
        return chosen;
    }
};

Phone& ThePhone() {
    static Phone* phone = new Phone;
    return *phone;
}

template <class T>
T* OpenWindowOf() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* window =
                    dynamic_cast<T*>(CWnd::FromHandle(vexa::ui::bridge::WindowHandleOf(widget)))) {
                return window;
            }
        }
    }
    return nullptr;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    }
    return true;
}

// The contacts page showing every cached contact, with `count` of its rows checked, spread
// evenly over the list.
std::unique_ptr<CContactPage> OpenPageWithChecks(Phone& phone, int count) {
    auto page = std::make_unique<CContactPage>();
    if (!page->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573}, &phone.host,
                      1)) {
        return nullptr;
    }
    page->OnConnected();
    const int all = phone.contacts->GetContactCount(vexa::contact_store_all);
    if (!WaitUntil([&] { return page->List().RowCount() == all; }, 600000)) {
        return nullptr;
    }
    CPbListWnd& list = page->List();
    const int step = all / count;
    int index = 0;
    int checked = 0;
    for (const auto& [row, contact] : list.RowMap()) {
        if (index++ % step == 0 && checked < count) {
            RowList_SetPartCheck(list.RowList(), row, vexa::app::pb_list_skin::kCheck, 1);
            ++checked;
        }
    }
    list.SendMessage(CPbListWnd::kChecksChanged, 0, 0);
    return static_cast<int>(list.CheckedRows().size()) == count ? std::move(page) : nullptr;
}

void BM_PageDelete(benchmark::State& state) {
    Phone& phone = ThePhone();
    const int cached = kContacts * static_cast<int>(state.range(0));
    for (auto _ : state) {
        // The reference: one call.
        if (!phone.FillAndLoad(cached)) {
            state.SkipWithError("the load failed");
            return;
        }
        bool deleted = false;
        const Timed oneCall =
            Time([&] { deleted = phone.contacts->DeleteContacts(phone.Scattered(kDeleted)); });
        // The contact system alone, in the page's requests.
        if (!deleted || !phone.FillAndLoad(cached)) {
            state.SkipWithError("the one-call delete or the reload failed");
            return;
        }
        const Timed batches = Time([&] {
            const std::vector<vexa::Contact*> chosen = phone.Scattered(kDeleted);
            for (std::size_t at = 0; at < chosen.size() && deleted; at += kBatch) {
                const auto end = chosen.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(chosen.size(), at + kBatch));
                deleted = phone.contacts->DeleteContacts(
                    {chosen.begin() + static_cast<std::ptrdiff_t>(at), end});
            }
        });
        // The page.
        if (!deleted || !phone.FillAndLoad(cached)) {
            state.SkipWithError("the batch delete or the reload failed");
            return;
        }
        auto page = OpenPageWithChecks(phone, kDeleted);
        if (!page) {
            state.SkipWithError("the page did not show the contacts");
            return;
        }
        QTimer boxes;
        QObject::connect(&boxes, &QTimer::timeout, [] {
            if (CVexaMessageBoxImpl* box = OpenWindowOf<CVexaMessageBoxImpl>()) {
                box->EndDialog(IDOK);
            }
        });
        boxes.start(2);
        int left = -1;
        const Timed pageDelete = Time([&] { left = page->DataHelper().DeleteSelectedContacts(); });
        boxes.stop();
        page.reset();
        if (left != 0 ||
            phone.contacts->GetContactCount(vexa::contact_store_all) != cached - kDeleted) {
            state.SkipWithError("the page did not delete every checked contact");
            return;
        }
        state.SetIterationTime(pageDelete.seconds);
        state.counters["cached"] = cached;
        state.counters["page_s"] = pageDelete.seconds;
        state.counters["page_cpu_s"] = pageDelete.cpuSeconds;
        state.counters["batches_s"] = batches.seconds;
        state.counters["batches_cpu_s"] = batches.cpuSeconds;
        state.counters["one_call_s"] = oneCall.seconds;
        state.counters["one_call_cpu_s"] = oneCall.cpuSeconds;
        state.counters["page_to_one_call"] = pageDelete.seconds / oneCall.seconds;
        state.counters["page_us_per_contact"] = pageDelete.seconds * 1e6 / kDeleted;
    }
}

}  // namespace

BENCHMARK(BM_PageDelete)
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
