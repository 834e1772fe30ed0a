// How the painted rows of a list control hold up with 20,000 rows: filling the list, painting
// the rows in view and scrolling through them, each beside its reference measured in the same
// run: Qt's own list widget of the same size with the same rows. Run with
// QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QWidget>

#include <string>

#include "outside/qorvel/qorvel.h"
#include "platform/ui/wnd.h"

namespace {

constexpr int kRows = 20000;

IStyle* Skin() {
    static IStyle* style = LoadStyleW(L"" VEXA_BENCH_SKIN);
    return style;
}

// A window bound to the test skin's "lists" layout.
struct ListWindow {
    CWnd window;
    IPlugin* rows = nullptr;
    ListWindow() {
        window.CreateEx(0, L"bench", L"", WS_POPUP, RECT{0, 0, 300, 240}, nullptr, 0);
        Skin()->AttachLayout(window.GetSafeHwnd(), L"lists");
        rows = GetPluginByName(window.GetSafeHwnd(), L"list_ctrl");
        window.ShowWindow(SW_SHOWNA);
    }
    ~ListWindow() { window.DestroyWindow(); }
    void Fill() {
        for (int i = 0; i < kRows; ++i) {
            rows->InsertItem(-1, (L"联系人 " + std::to_wstring(i)).c_str(), i);
        }
    }
};

void BM_FillRows(benchmark::State& state) {
    for (auto _ : state) {
        ListWindow list;
        list.Fill();
        benchmark::DoNotOptimize(list.rows->GetItemCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FillRows)->Unit(benchmark::kMillisecond);

void BM_PaintRowsInView(benchmark::State& state) {
    ListWindow list;
    list.Fill();
    QImage image(list.window.GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        list.window.GetWidget()->render(&image);
    }
}
BENCHMARK(BM_PaintRowsInView)->Unit(benchmark::kMicrosecond);

void BM_ScrollThroughAllRows(benchmark::State& state) {
    ListWindow list;
    list.Fill();
    QImage image(list.window.GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    for (auto _ : state) {
        row = (row + 37) % kRows;
        list.rows->SetSelectedItem(row);  // scrolls it into view
        list.window.GetWidget()->render(&image);
    }
}
BENCHMARK(BM_ScrollThroughAllRows)->Unit(benchmark::kMicrosecond);

// The reference: Qt's list widget at the skin list's size, with the same rows.
struct QtList {
    QListWidget list;
    QtList() {
        list.resize(300, 240);
        list.setUniformItemSizes(true);
        list.show();
    }
    void Fill() {
        for (int i = 0; i < kRows; ++i) {
            list.addItem(QString::fromStdWString(L"联系人 " + std::to_wstring(i)));
        }
    }
};

void BM_ReferenceQtFillRows(benchmark::State& state) {
    for (auto _ : state) {
        QtList list;
        list.Fill();
        benchmark::DoNotOptimize(list.list.count());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_ReferenceQtFillRows)->Unit(benchmark::kMillisecond);

void BM_ReferenceQtPaintRowsInView(benchmark::State& state) {
    QtList list;
    list.Fill();
    QImage image(list.list.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        list.list.render(&image);
    }
}
BENCHMARK(BM_ReferenceQtPaintRowsInView)->Unit(benchmark::kMicrosecond);

void BM_ReferenceQtScrollThroughAllRows(benchmark::State& state) {
    QtList list;
    list.Fill();
    QImage image(list.list.size(), QImage::Format_ARGB32_Premultiplied);
    int row = 0;
    for (auto _ : state) {
        row = (row + 37) % kRows;
        list.list.setCurrentRow(row);  // scrolls it into view
        list.list.render(&image);
    }
}
BENCHMARK(BM_ReferenceQtScrollThroughAllRows)->Unit(benchmark::kMicrosecond);

}  // namespace
