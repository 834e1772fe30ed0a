// One keystroke of the contacts page's search over 20,000 and 50,000 contacts: the time from
// the text handed to the search to the last row in the contact list, for a query of initials,
// a full reading and a number; and the one-off cost per load of taking every contact's
// readings. The project's figure: a keystroke within one frame (16 ms) at 20,000 contacts.
// Beside it, in the same run, the reference: the same keystroke as a walk over the cache that
// asks the pinyin library for each name and lists the reading combinations, without any
// window work.
// Run: build/bench/contact_search_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/contacts/call_record_wnd.h"
#include "app/contacts/contact_search_helper.h"
#include "app/contacts/contact_search_index.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "common/connection_manager.h"
#include "common/contact.h"
#include "common/contact_items.h"
#include "common/contact_system.h"
#include "common/korlib.h"
#include "common/session.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/simulator.h"
#include "pinyin/KW.h"
#include "testsupport/temp_folders.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kAddress[] = "127.0.0.138";
constexpr double kFrameMs = 16.0;

// The simulated phone connected over Wi-Fi, with as many contacts as a benchmark asks for,
// a main window for the operation guard and the contact list the search fills.
struct Phone {
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator simulator{vexa::phonesim::SimulatorOptions{kAddress, 0}};
    DeviceGuardState guard;
    CWnd frame;
    CPbListWnd list;
    CCallRecordWnd view;
    std::unique_ptr<CContactSearchHelper> helper;
    vexa::TContactSystem* contacts = nullptr;

    Phone() {
        LKW_Init();
        simulator.Store().UseSamplePhone(1);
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
        if (!contacts || !vexa::app::LoadAppSkin(L"" VEXA_BENCH_PRODUCT_SKIN)) {
            std::abort();
        }
        frame.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 640, 580}, nullptr, 0);
        AfxSetMainWnd(&frame);
        list.CreateEx(0, L"AfxWnd", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 440, 580},
                      frame.GetSafeHwnd(), 101);
        view.CreateEx(0, L"AfxWnd", L"", WS_CHILD, RECT{0, 0, 440, 580}, frame.GetSafeHwnd(), 105);
        helper = std::make_unique<CContactSearchHelper>();
        helper->SetTargets(&list, &view);
    }

    // Tops the phone up to `count` contacts and loads them into the cache again.
    void Hold(int count) {
        const int held = contacts->GetContactCount(vexa::contact_store_all);
        if (held == count && contacts->IsLoaded()) {
            return;
        }
        if (held > count) {
            std::abort();  // benchmarks run from the smaller phone to the larger
        }
        {
            auto lock = simulator.Store().Lock();
            auto& section = simulator.Store().Section<vexa::phonesim::ContactsSection>();
            AddSampleContacts(section, 2, count - static_cast<int>(section.Contacts().size()));
        }
        helper->Stop(1500);
        if (contacts->LoadSimpleAll() != vexa::kContactsLoaded ||
            contacts->GetContactCount(vexa::contact_store_all) != count) {
            std::abort();
        }
        helper->ResetIndex();
        // A first search takes the readings, outside any timing.
        const int warmed = helper->SearchesRun() + 1;
        helper->SetQuery(L"warm-up");
        WaitForSearch(warmed);
    }

    // Serves the list's calls until the worker has run `searches` searches and is idle. The
    // thread sleeps in its event loop between the calls, as the program's does, so that on a
    // busy machine the wait takes no processor from the worker; a 1 ms tick looks at the
    // worker's state.
    void WaitForSearch(int searches) {
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(1);
        while (helper->SearchesRun() < searches || !helper->IsIdle()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
};

Phone& ThePhone() {
    static Phone* phone = new Phone;
    return *phone;
}

// The query kinds a user types: the first keystroke of a name or a number matches most of the
// phone book, the later ones narrow it.
const wchar_t* QueryOf(int kind) {
    switch (kind) {
        case 0:
            return L"z";  // a first letter
        case 1:
            return L"zw";  // initials
        case 2:
            return L"zhang";  // a full reading
        case 3:
            return L"1";  // a first digit
        default:
            return L"1380";  // a number
    }
}

template <int kContacts>
void BM_Keystroke(benchmark::State& state) {
    Phone& phone = ThePhone();
    phone.Hold(kContacts);
    const std::wstring query = QueryOf(static_cast<int>(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The count is read before the text is handed in: the worker may take it at once.
        const int emptied = phone.helper->SearchesRun() + 1;
        phone.helper->SetQuery(L"");
        phone.WaitForSearch(emptied);
        const int next = phone.helper->SearchesRun() + 1;
        state.ResumeTiming();
        phone.helper->SetQuery(query);
        phone.WaitForSearch(next);
        rows = phone.list.RowCount();
    }
    state.counters["rows"] = rows;
    state.counters["frame_ms"] = kFrameMs;
}

// Taking every contact's readings and numbers, once per load of the cache.
template <int kContacts>
void BM_ReadingsPerLoad(benchmark::State& state) {
    Phone& phone = ThePhone();
    phone.Hold(kContacts);
    for (auto _ : state) {
        ContactSearchIndex index;
        index.Build(phone.contacts, [] { return false; });
        benchmark::DoNotOptimize(index.Entries().data());
    }
}

// The matching alone: the keystroke's walk over the readings taken per load, without the
// list.
template <int kContacts>
void BM_MatchingAlone(benchmark::State& state) {
    Phone& phone = ThePhone();
    phone.Hold(kContacts);
    ContactSearchIndex index;
    index.Build(phone.contacts, [] { return false; });
    const std::wstring query = QueryOf(static_cast<int>(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        ContactSearchQuery matcher(query);
        rows = 0;
        for (const ContactSearchEntry& entry : index.Entries()) {
            rows += matcher.Matches(entry) ? 1 : 0;
        }
    }
    state.counters["rows"] = rows;
}

// The reference: the keystroke as a walk over the cache that asks the pinyin library for
// every name and tries the reading combinations one by one.
bool MatchCombinations(const std::vector<std::vector<std::wstring>>& readings, std::size_t at,
                       std::wstring& joined, std::vector<std::size_t>& starts,
                       const std::wstring& query) {
    if (at == readings.size()) {
        const std::size_t found = joined.find(query);
        for (std::size_t i = 0; found != std::wstring::npos && i < starts.size(); ++i) {
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : joined.size();
            if (starts[i] == found && query.size() >= end - starts[i]) {
                return true;
            }
        }
        return false;
    }
    for (const std::wstring& reading : readings[at]) {
        const std::size_t size = joined.size();
        starts.push_back(size);
        joined += reading;
        const bool hit = MatchCombinations(readings, at + 1, joined, starts, query);
        joined.resize(size);
        starts.pop_back();
        if (hit) {
            return true;
        }
    }
    return false;
}

bool LibraryWalkMatches(vexa::Contact& contact, const std::wstring& query) {
    const std::wstring name = contact.GetFullName();
    if (LKW_MatchPinYinHead(name.c_str(), query.c_str(), LKW_MATCH_CONTAINS)) {
        return true;
    }
    if (!name.empty()) {
        wchar_t buffer[512] = {};
        LKW_GetStringPinYin(name.c_str(), buffer, 512);
        std::vector<std::vector<std::wstring>> readings;
        std::wstring token;
        std::vector<std::wstring> alternatives;
        const auto endReading = [&] {
            if (!token.empty()) {
                alternatives.push_back(token);
            }
            token.clear();
        };
        for (const wchar_t* p = buffer;; ++p) {
            if (*p == L'*' || *p == L'|' || *p == 0) {
                endReading();
                if (*p != L'*' && !alternatives.empty()) {
                    readings.push_back(std::move(alternatives));
                    alternatives.clear();
                }
                if (*p == 0) {
                    break;
                }
            } else {
                token += *p;
            }
        }
        std::wstring joined;
        std::vector<std::size_t> starts;
        if (!readings.empty() && MatchCombinations(readings, 0, joined, starts, query)) {
            return true;
        }
    }
    if (name.find(query) != std::wstring::npos) {
        return true;
    }
    for (int p = 0; p < contact.GetPhoneCount(); ++p) {
        const wchar_t* number = contact.GetPhone(p)->GetNumber();
        if (number && std::wstring(number).find(query) != std::wstring::npos) {
            return true;
        }
    }
    return false;
}

template <int kContacts>
void BM_ReferenceLibraryWalk(benchmark::State& state) {
    Phone& phone = ThePhone();
    phone.Hold(kContacts);
    const std::wstring query = QueryOf(static_cast<int>(state.range(0)));
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        const int count = phone.contacts->GetContactCount(vexa::contact_store_all);
        for (int i = 0; i < count; ++i) {
            rows +=
                LibraryWalkMatches(*phone.contacts->GetContact(vexa::contact_store_all, i), query)
                    ? 1
                    : 0;
        }
    }
    state.counters["rows"] = rows;
}
// The phone only grows: every benchmark of 20,000 contacts runs before those of 50,000.
// Queries: 0 a first letter, 1 initials, 2 a full reading, 3 a first digit, 4 a number.
BENCHMARK_TEMPLATE(BM_Keystroke, 20000)
    ->DenseRange(0, 4)
    ->ArgName("query")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_MatchingAlone, 20000)
    ->DenseRange(0, 4)
    ->ArgName("query")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReferenceLibraryWalk, 20000)
    ->DenseRange(0, 4)
    ->ArgName("query")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadingsPerLoad, 20000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Keystroke, 50000)
    ->DenseRange(0, 4)
    ->ArgName("query")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_TEMPLATE(BM_MatchingAlone, 50000)
    ->DenseRange(0, 4)
    ->ArgName("query")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReferenceLibraryWalk, 50000)
    ->DenseRange(0, 4)
    ->ArgName("query")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadingsPerLoad, 50000)->Unit(benchmark::kMillisecond);

}  // namespace
