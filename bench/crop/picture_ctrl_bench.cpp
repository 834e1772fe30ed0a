// How the crop dialog's picture control holds up with a 12-megapixel camera photo: loading it
// into the working copy, one step of dragging the frame with the repaint it causes, and a
// quarter turn. Each stands beside its reference measured in the same run: Qt decoding the
// same file alone, a plain widget of the same size painting the same working copy, and Qt
// turning the working copy alone. Run with QT_QPA_PLATFORM=offscreen.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <QWidget>

#include <utility>

#include "app/ui/picture_ctrl.h"
#include "platform/ui/qt_text.h"

namespace {

// A 4000 x 3000 JPEG with some detail, written once.
const std::wstring& PhotoPath() {
    static QTemporaryDir folder;
    static const std::wstring path = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
            for (int x = 0; x < photo.width(); ++x) {
                row[x] = qRgb(x % 256, y % 256, (x ^ y) % 256);
            }
        }
        const QString file = folder.filePath(QStringLiteral("photo.jpg"));
        photo.save(file, "JPG", 90);
        return vexa::ui::ToWide(file);
    }();
    return path;
}

struct PictureWindow {
    CWnd parent;
    CPictureCtrl picture;
    PictureWindow() {
        parent.CreateEx(0, L"bench", L"", WS_POPUP, RECT{0, 0, 400, 300}, nullptr, 0);
        picture.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent, 101);
        parent.ShowWindow(SW_SHOWNA);
        picture.LoadImage(PhotoPath());
        picture.SetAspect(1.0);
    }
    ~PictureWindow() { parent.DestroyWindow(); }
};

void BM_LoadCameraPhoto(benchmark::State& state) {
    PictureWindow window;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.picture.LoadImage(PhotoPath()));
    }
}
BENCHMARK(BM_LoadCameraPhoto)->Unit(benchmark::kMillisecond);

// The reference of the load: the same file decoded by Qt alone.
void BM_ReferenceDecodeAlone(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(QImageReader(vexa::ui::ToQString(PhotoPath())).read());
    }
}
BENCHMARK(BM_ReferenceDecodeAlone)->Unit(benchmark::kMillisecond);

// The photo as the control's working copy: its longer side at the control's limit.
QImage WorkingCopy() {
    return QImageReader(vexa::ui::ToQString(PhotoPath()))
        .read()
        .scaled(CPictureCtrl::kMaxWorkingSide, CPictureCtrl::kMaxWorkingSide, Qt::KeepAspectRatio)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A plain widget that paints a picture fitted into it on white, as the control does.
class PlainPictureWidget : public QWidget {
  public:
    explicit PlainPictureWidget(QImage picture) : picture_(std::move(picture)) { resize(400, 300); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(QPoint(0, 0), fitted), picture_);
    }

  private:
    QImage picture_;
};

void BM_DragStepWithRepaint(benchmark::State& state) {
    PictureWindow window;
    CPictureCtrl& picture = window.picture;
    QImage screen(picture.GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
    picture.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(100, 100));
    picture.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    int step = 0;
    for (auto _ : state) {
        const int x = 100 + (step++ % 2);
        picture.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 100));
        picture.GetWidget()->render(&screen);
    }
    picture.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
}
BENCHMARK(BM_DragStepWithRepaint)->Unit(benchmark::kMicrosecond);

// The reference of a drag step: the repaint alone, by a plain widget.
void BM_ReferencePlainRepaint(benchmark::State& state) {
    PlainPictureWidget widget(WorkingCopy());
    QImage screen(widget.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        widget.render(&screen);
    }
}
BENCHMARK(BM_ReferencePlainRepaint)->Unit(benchmark::kMicrosecond);

void BM_QuarterTurn(benchmark::State& state) {
    PictureWindow window;
    for (auto _ : state) {
        window.picture.Rotate90();
    }
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond);

// The reference of the turn: Qt turning the working copy alone.
void BM_ReferenceTurnAlone(benchmark::State& state) {
    QImage picture = WorkingCopy();
    for (auto _ : state) {
        picture = picture.transformed(QTransform().rotate(90));
        benchmark::DoNotOptimize(picture.bits());
    }
}
BENCHMARK(BM_ReferenceTurnAlone)->Unit(benchmark::kMillisecond);

}  // namespace
