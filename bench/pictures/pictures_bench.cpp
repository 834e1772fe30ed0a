// The pictures page's first screen on a phone with one album of 2,000 pictures, taken from
// the simulated phone over a Wi-Fi session: the time from the albums being built until the
// first 15 thumbnails (one grid screen) are ready, beside the reference of the same 15
// thumbnails fetched directly from the photo system in this run; and the decoding of a
// thumbnail and its scaling to 96 x 96 per picture, as the grid draws it.
// Run: build/bench/pictures_bench
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/pictures/picture_model.h"
#include "app/ui/device_operation_guard.h"
#include "bench/wifi_session.h"
#include "common/connection_manager.h"
#include "common/korlib.h"
#include "common/photo.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/simulator.h"
#include "testsupport/temp_folders.h"

namespace {

constexpr int kPictures = 2000;
constexpr int kScreen = 15;
constexpr const char* kAddress = "127.0.0.96";

void FillPhone(vexa::phonesim::PhoneSimulator& phone) {
    vexa::phonesim::RgbImage image(640, 480);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = static_cast<std::uint8_t>((i * 7) % 251);
    }
    const std::string bytes = vexa::phonesim::EncodeJpeg(image, 85);
    auto lock = phone.Store().Lock();
    auto& section = phone.Store().Section<vexa::phonesim::PhotoSection>();
    section.photos.clear();
    for (int i = 0; i < kPictures; ++i) {
        vexa::phonesim::PhonePhoto photo;
        photo.path = "/mnt/sdcard/DCIM/Camera/IMG_" + std::to_string(10000 + i) + ".jpg";
        photo.width = image.width;
        photo.height = image.height;
        photo.format = vexa::phonesim::kPhotoFormatJpeg;
        photo.bytes = bytes;
        section.Add(std::move(photo));
    }
}

class ThumbnailCounter : public vexa::pictures::IPictureObserver {
  public:
    void OnPictureEvent(vexa::pictures::PictureModel*, int event, std::uint64_t, std::uint64_t,
                        const wchar_t*) override {
        if (event == vexa::pictures::PIC_EVENT_THUMBNAIL_READY) {
            ++ready;
        }
    }
    std::atomic<int> ready{0};
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vexa::test::TempFolders folders;
    vexa::phonesim::PhoneSimulator phone(vexa::phonesim::SimulatorOptions{kAddress, 0});
    FillPhone(phone);
    vexa::TSession* session = vexa::bench::OpenSimulatedWifiSession(phone, folders, kAddress);
    if (!session) {
        return 1;
    }
    DeviceGuardState guard;
    vexa::TPhotoSystem* photos = session->GetPhotoSystem();

    // Reference: the first screen's thumbnails straight from the photo system.
    photos->ListAll();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kScreen; ++i) {
        photos->LoadThumbnail(photos->GetAt(i));
    }
    const double directMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    std::mutex photoListLock;
    vexa::pictures::PictureModel::UsePhotoListLock(&photoListLock);
    vexa::pictures::PictureModel* model = vexa::pictures::PictureModel::GetInstance();
    ThumbnailCounter counter;
    model->AddObserver(&counter);
    {
        std::lock_guard lock(photoListLock);
        photos->ListAll();  // fresh records, without thumbnails
    }
    timer.restart();
    model->OnDataLoaded(true);
    const double buildMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    while (counter.ready < kScreen) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double firstScreenMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    // Decoding and scaling of the thumbnails the phone sent.
    const auto album = model->GetCurrentAlbum();
    int decoded = 0;
    timer.restart();
    for (int i = 0; i < kScreen; ++i) {
        vexa::Photo* photo = album->GetAt(i)->GetPhoto();
        QImage image;
        if (photo && photo->GetThumbData() &&
            image.loadFromData(photo->GetThumbData(), static_cast<int>(photo->GetThumbSize()))) {
            const QImage cell = image.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            decoded += cell.isNull() ? 0 : 1;
        }
    }
    const double decodeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kScreen;
    model->RemoveObserver(&counter);
    vexa::pictures::PictureModel::Release();
    korCleanup();

    std::printf("albums of %d pictures built: %.1f ms\n", kPictures, buildMs);
    std::printf("first %d thumbnails ready: %.1f ms (reference, fetched directly: %.1f ms)\n",
                kScreen, firstScreenMs, directMs);
    std::printf("thumbnail decoded and scaled to 96x96: %.3f ms per picture (%d decoded)\n",
                decodeMs, decoded);
    return 0;
}
