// The pictures windows, per frame, with the product skin offscreen:
// - the thumbnail grid refilled on a scroll (15 cells) over an album of 2,000 pictures of the
//   simulated phone, beside decoding and scaling the same 15 thumbnails alone;
// - a paint of the picture view's 1024-pixel working bitmap after a turn and a zoom step,
//   beside drawing the same bitmap into an image of the view's size;
// - a 12-megapixel JPEG read into the 1024-pixel working picture while decoding
//   (QImageReader::setScaledSize) beside a full decode and a scale, each in a child process
//   of its own so that its peak memory is its own.
// Run: build/bench/pictures_windows_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/pictures/picture_model.h"
#include "app/pictures/ui/picture_decode.h"
#include "app/pictures/ui/picture_grid.h"
#include "app/pictures/ui/picture_show.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/skin_objects.h"
#include "bench/wifi_session.h"
#include "common/korlib.h"
#include "common/photo_system.h"
#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "platform/ui/application.h"
#include "testsupport/temp_folders.h"

namespace {

constexpr int kPictures = 2000;
// Each scroll moves on by one row of five pictures and a screen holds 15, so the highest index
// used is 100 * 5 + 14 = 514. It has to stay below kPictures.
constexpr int kScrolls = 100;
constexpr int kFrames = 100;
constexpr const char* kAddress = "127.0.0.97";

double Ms(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

vexa::phonesim::RgbImage Drawn(int width, int height) {
    vexa::phonesim::RgbImage image(width, height);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        // The remainder keeps each value within 0 to 250. The i / 4096 term shifts the repeating
        // ramp by one every 4,096 bytes: byte 4096 gets 59, where i * 7 alone would give 58.
        image.pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 4096) % 251);
    }
    return image;
}

void FillPhone(vexa::phonesim::PhoneSimulator& phone) {
    // One JPEG is encoded before the store is locked and serves for every picture, so filling the
    // phone costs one encoding, not 2,000.
    const std::string bytes = vexa::phonesim::EncodeJpeg(Drawn(640, 480), 85);
    auto lock = phone.Store().Lock();
    auto& section = phone.Store().Section<vexa::phonesim::PhotoSection>();
    section.photos.clear();
    for (int i = 0; i < kPictures; ++i) {
        vexa::phonesim::PhonePhoto photo;
        // The numbers run from 10000 to 11999, all five digits long, so sorting by name gives the
        // same order as sorting by number.
        photo.path = "/mnt/sdcard/DCIM/Camera/IMG_" + std::to_string(10000 + i) + ".jpg";
        photo.width = 640;
        photo.height = 480;
        photo.format = vexa::phonesim::kPhotoFormatJpeg;
        photo.bytes = bytes;
        section.Add(std::move(photo));
    }
}

// Runs the body in a child process; its time in ms and its peak resident memory in MiB.
template <class Body>
std::pair<double, double> InChild(Body body) {
    // The body runs in a forked copy of this process. Only its time comes back through the pipe;
    // the memory figure comes from the kernel when the child is reaped. A time of -1 means that
    // the body returned false or that the child ended before it wrote.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {-1, -1};
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        QElapsedTimer timer;
        timer.start();
        const bool ok = body();
        const double ms = ok ? Ms(timer) : -1;
        (void)!write(pipeEnds[1], &ms, sizeof ms);
        // _exit skips the exit handlers, static destructors and stdio flushing the child
        // inherited, so it neither tears down its copy of the application nor prints the parent's
        // buffered text a second time.
        _exit(0);
    }
    // The parent has to give up its own write end before reading. Otherwise a child that died
    // without writing would never produce an end of file, and the read would block forever.
    close(pipeEnds[1]);
    double ms = -1;
    (void)!read(pipeEnds[0], &ms, sizeof ms);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would mix in the largest
    // of the earlier ones. Linux gives ru_maxrss in KiB, so 51200 becomes 50.0 MiB.
    wait4(child, &status, 0, &usage);
    return {ms, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

void BenchGrid(vexa::TSession* session) {
    std::mutex photoListLock;
    vexa::pictures::PictureModel::UsePhotoListLock(&photoListLock);
    vexa::pictures::PictureModel* model = vexa::pictures::PictureModel::GetInstance();
    {
        std::lock_guard lock(photoListLock);
        // The list is replaced under the same mutex the model was given above.
        session->GetPhotoSystem()->ListAll();
    }
    CWnd host;
    host.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 620, 470}, nullptr, 0);
    CPicGridList grid;
    grid.Create(RECT{0, 0, 620, 470}, &host, 101);
    model->OnDataLoaded(true);
    const auto album = model->GetCurrentAlbum();
    // Let the thumbnails of the album arrive so that every refill decodes real ones.
    for (int waited = 0; waited < 30000; waited += 10) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Picture 514, the last one the scrolls reach, is taken as the sign that the thumbnails
        // are there. After 3,000 rounds of 10 ms, about 30 s, the run goes on regardless; missing
        // thumbnails then show as a decoded count below 1,500.
        if (album->GetAt(kScrolls * 5 + 14)->GetThumbnail()) {
            break;
        }
    }
    QElapsedTimer timer;
    timer.start();
    for (int row = 1; row <= kScrolls; ++row) {
        grid.ScrollTo(row);
        const auto wanted = album->GetAt(row * 5)->GetHandle();
        // The refill is finished through the event loop, so the time runs until the first cell
        // holds the picture at row * 5, index 5 for row 1. There is no time limit: a cell that
        // never gets that picture keeps the loop running.
        while (grid.Cells()[0].photo != wanted) {
            QApplication::processEvents();
        }
    }
    const double refillMs = Ms(timer) / kScrolls;

    timer.restart();
    int decoded = 0;
    for (int row = 1; row <= kScrolls; ++row) {
        for (int k = 0; k < 15; ++k) {
            // The same 15 pictures per row as in the scrolls, so both figures cover equal decoding
            // work and are divided by the same 100 scrolls.
            const auto bytes = album->GetAt(row * 5 + k)->GetThumbnail();
            const QImage image =
                bytes ? vexa::pictures::DecodeThumbnail(
                            reinterpret_cast<const unsigned char*>(bytes->data()), bytes->size())
                      : QImage();
            // A missing or unreadable thumbnail stays a null image through the scaling and is not
            // counted. A complete run counts 100 * 15 = 1,500.
            decoded += image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation).isNull()
                           ? 0
                           : 1;
        }
    }
    const double decodeMs = Ms(timer) / kScrolls;
    grid.DestroyWindow();
    host.DestroyWindow();
    // The model holds the address of the local photoListLock, so it is released before this
    // function returns.
    vexa::pictures::PictureModel::Release();
    std::printf(
        "grid refilled on a scroll (15 cells): %.2f ms per scroll "
        "(reference, the 15 thumbnails decoded and scaled alone: %.2f ms, %d decoded)\n",
        refillMs, decodeMs, decoded);
}

void BenchView(const std::string& folder) {
    const std::string path = folder + "/wide.jpg";
    QImage(3000, 2000, QImage::Format_RGB32).save(QString::fromStdString(path), nullptr, 85);
    CWnd host;
    host.CreateEx(0, L"host", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0);
    CPictureShow view;
    view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, &host, 10);
    view.LoadPicture(vexa::text::Utf8ToWide(path));
    view.RotateLeft();
    view.ZoomStep(true);
    // Loading, turning and zooming are done by now, so only the paints are timed.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kFrames; ++i) {
        // The view paints itself into a pixmap, as the screen would take it.
        if (view.GetWidget()->grab().isNull()) {
            return;
        }
    }
    const double paintMs = Ms(timer) / kFrames;
    QImage target(800, 600, QImage::Format_RGB32);
    // The reference draws into the rectangle the view itself uses, so both sides scale the working
    // bitmap to the same size.
    const RECT shown = view.DisplayRect();
    timer.restart();
    for (int i = 0; i < kFrames; ++i) {
        // A new painter per frame puts its setup into the reference time. It ends with each round,
        // which the next one needs, as an image takes only one active painter.
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.fillRect(target.rect(), Qt::white);
        painter.drawImage(QRect(shown.left, shown.top, shown.Width(), shown.Height()),
                          view.Working());
    }
    const double referenceMs = Ms(timer) / kFrames;
    host.DestroyWindow();
    std::printf(
        "picture view painted after a turn and a zoom step (%dx%d working bitmap): "
        "%.2f ms per frame (reference, the bitmap drawn into an 800x600 image: %.2f ms)\n",
        view.Working().width(), view.Working().height(), paintMs, referenceMs);
}

void BenchWorkingPicture(const std::string& folder) {
    const std::string path = folder + "/twelve.jpg";
    {
        // The inner block frees the encoded bytes before the forks, so the children do not start
        // with them in use.
        const std::string bytes = vexa::phonesim::EncodeJpeg(Drawn(4000, 3000), 90);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    const std::wstring wide = vexa::text::Utf8ToWide(path);
    const auto scaled = InChild([&] { return !vexa::pictures::ReadWorkingPicture(wide).isNull(); });
    const auto full = InChild([&] {
        QImageReader reader(QString::fromStdString(path));
        // The limit is in MiB. The whole picture at four bytes a pixel takes 4000 * 3000 * 4 =
        // 48,000,000 bytes, about 46 MiB, and fits well within it.
        reader.setAllocationLimit(512);
        const QImage whole = reader.read();
        // 1024 x 768 has the 4:3 shape of the 4000 x 3000 source, so ignoring the aspect ratio
        // distorts nothing. A failed read stays null here and is reported as -1 ms.
        return !whole.scaled(1024, 768, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).isNull();
    });
    // A forked child begins with the memory it shares with the parent. The empty body measures
    // that share, the baseline for reading the other two peaks.
    const auto nothing = InChild([] { return true; });
    std::printf(
        "12-megapixel JPEG to the 1024-pixel working picture, scaled while decoding: "
        "%.1f ms, peak %.1f MiB (reference, full decode then scale: %.1f ms, peak %.1f "
        "MiB; the process alone: peak %.1f MiB)\n",
        scaled.first, scaled.second, full.first, full.second, nothing.second);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform when the application object is built, so this has to come first. A
    // value the caller has set is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    vexa::test::TempFolders folders;
    vexa::ui::Application app(argc, argv);
    if (!vexa::app::LoadAppSkin(vexa::text::Utf8ToWide(VEXA_BENCH_SKIN))) {
        std::fprintf(stderr, "the product skin does not load: %s\n", VEXA_BENCH_SKIN);
        return 1;
    }
    // The forking benchmark runs before the simulated phone and the session exist: fork copies
    // only the calling thread, and the 2,000 pictures would otherwise count in each child's peak.
    BenchWorkingPicture(folders.root());
    BenchView(folders.root());

    vexa::phonesim::PhoneSimulator phone(vexa::phonesim::SimulatorOptions{kAddress, 0});
    FillPhone(phone);
    vexa::TSession* session = vexa::bench::OpenSimulatedWifiSession(phone, folders, kAddress);
    if (!session) {
        return 1;
    }
    {
        DeviceGuardState guard;
        BenchGrid(session);
    }
    // The inner block has ended, so the guard is gone and the model released before the cleanup.
    // The simulated phone, a local of main, is destroyed only after it.
    korCleanup();
    return 0;
}
