// Filling the apps page's user-app list with 1,000 apps (each with a PNG icon) from the app
// cache and sorting it by name and by size, as the list does on a click of its sort buttons.
// Beside it, in the same run, the reference: the same 1,000 names put into the skin engine's
// painted row list alone. Each row decodes its app's 48 x 48 PNG icon; the list draws it 40 by
// 40.
// Run: build/bench/app_list_fill_bench (offscreen unless QT_QPA_PLATFORM says otherwise).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "app/apps/page/installed_wnd.h"
#include "app/ui/skin_objects.h"
#include "common/appakg.h"
#include "common/appakg_system.h"
#include "pinyin/KW.h"

namespace {

constexpr int kApps = 1000;

// A 48 x 48 PNG as phones send app icons.
std::vector<unsigned char> IconPng() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(0x1f, 0x72, 0xc9));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<unsigned char>(png.begin(), png.end());
}

// An app cache of 1,000 user apps, without a phone.
class BenchApps final : public vexa::TAppakgSystem {
  public:
    BenchApps() {
        const std::vector<unsigned char> icon = IconPng();
        for (int i = 0; i < kApps; ++i) {
            auto app = std::make_unique<vexa::Appakg>();
            const std::wstring name = L"应用 " + std::to_wstring((i * 7919) % kApps);
            app->SetName(name.c_str());
            app->SetPackage((L"org.bench.app" + std::to_wstring(i)).c_str());
            app->SetVersion(L"1.0");
            app->SetSize(static_cast<std::uint32_t>(100000 + (i * 104729) % 5000000));
            app->SetType(vexa::Appakg::kUser);
            app->SetStorage(i % 3 == 0 ? vexa::Appakg::kSdCard : vexa::Appakg::kPhoneMemory);
            app->SetIcon(icon.data(), static_cast<std::uint32_t>(icon.size()));
            apps_.push_back(std::move(app));
        }
    }
    void Clear() override {}
    int ListPackages() override { return 0; }
    bool RefreshPackagePath(vexa::Appakg*) override { return true; }
    vexa::Appakg* NewAppakg() override { return new vexa::Appakg; }
    int GetCount() override { return static_cast<int>(apps_.size()); }
    vexa::Appakg* GetAt(int i) override {
        return i >= 0 && i < GetCount() ? apps_[static_cast<std::size_t>(i)].get() : nullptr;
    }
    int Reserved7(int) override { return 0; }
    bool InstallApk(const wchar_t*, int, vexa::Appakg*, ProgressCallback, void*) override {
        return false;
    }
    int InstallPhoneApk(const wchar_t*, int, vexa::Appakg*) override { return 1; }
    bool UninstallApk(vexa::Appakg*) override { return false; }
    bool IsLoaded() override { return true; }
    void SetLoaded(bool) override {}
    void CancelRequest() override {}
    int MoveApk(vexa::Appakg*, int) override { return 0; }

  private:
    std::vector<std::unique_ptr<vexa::Appakg>> apps_;
};

struct Fixture {
    BenchApps apps;
    vexa::apps::AppPageServices services;
    CInstalledWnd list;
    Fixture() {
        if (!vexa::app::LoadAppSkin(L"" VEXA_BENCH_PRODUCT_SKIN)) {
            std::abort();
        }
        services.formatVersion = [](const std::wstring& v) { return L"v" + v; };
        list.SetServices(&services);
        // The name sort reads the pinyin of every name, as in the program.
        if (LKW_Init() != 1) {
            std::abort();
        }
        if (!list.CreateEx(0, L"AfxWnd", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 538, 573}, nullptr,
                           0)) {
            std::abort();
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_FillAndSortAppList(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.list.ClearItems();
        f.list.LoadApps(f.apps);
        f.list.SortByName(true);
        f.list.SortBySize(false);
        f.list.GetWidget()->repaint();
    }
    state.counters["rows"] = f.list.RowCount();
}
BENCHMARK(BM_FillAndSortAppList)->Unit(benchmark::kMillisecond);

// The reference: the engine's row list given the 1,000 names alone.
void BM_ReferenceNameRows(benchmark::State& state) {
    Fixture& f = TheFixture();
    IPlugin* rows = f.list.Rows();
    for (auto _ : state) {
        RowList_DeleteAllRows(rows);
        for (int i = 0; i < kApps; ++i) {
            const int row = RowList_AddRow(rows);
            RowList_SetPartText(rows, row, vexa::apps::installed_skin::kName,
                                f.apps.GetAt(i)->GetName());
        }
        f.list.GetWidget()->repaint();
    }
}
BENCHMARK(BM_ReferenceNameRows)->Unit(benchmark::kMillisecond);

}  // namespace
