// The simulated sample phone for the picture tests: a Wi-Fi session with it, its photo
// library replaced where a test needs other pictures, picture files written into its file
// tree, and the picture model loaded as the pictures page loads it. Every event of the model
// is recorded; its pauses are recorded instead of waited.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/pictures/picture_model.h"
#include "app/ui/device_operation_guard.h"
#include "common/file_system.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/photo_files.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/png_writer.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::pictures::test {

// The text is an owned copy, so a record stays valid after the callback that delivered it has
// returned.
struct RecordedEvent {
    int event;
    std::uint64_t lparam;
    std::uint64_t lparam2;
    std::wstring text;
};

class EventRecorder : public IPictureObserver {
  public:
    void OnPictureEvent(PictureModel*, int event, std::uint64_t lparam, std::uint64_t lparam2,
                        const wchar_t* text) override {
        // Events can come from the thumbnail thread while the test thread reads, so access to the
        // list goes through the mutex. A null text is stored as an empty string.
        std::lock_guard guard(mutex_);
        events_.push_back({event, lparam, lparam2, text ? text : L""});
    }
    // The events of the operations: thumbnails come from their own thread at any time and
    // are left out.
    std::vector<RecordedEvent> Events() const {
        std::vector<RecordedEvent> events;
        // AllEvents locks and returns a copy, so the filter runs without the mutex. Taking the
        // mutex here as well would deadlock, as std::mutex is not recursive.
        for (const RecordedEvent& e : AllEvents()) {
            if (e.event != PIC_EVENT_THUMBNAIL_READY) {
                events.push_back(e);
            }
        }
        return events;
    }
    std::vector<RecordedEvent> AllEvents() const {
        std::lock_guard guard(mutex_);
        return events_;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const RecordedEvent& e : Events()) {
            codes.push_back(e.event);
        }
        return codes;
    }
    int Count(int event) const {
        int count = 0;
        // Counts over the unfiltered list, so thumbnail events can be counted here although Codes
        // leaves them out.
        for (const RecordedEvent& e : AllEvents()) {
            count += e.event == event ? 1 : 0;
        }
        return count;
    }
    void Clear() {
        std::lock_guard guard(mutex_);
        events_.clear();
    }

  private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
};

// A JPEG picture of the given size.
inline std::string JpegOf(int width, int height) {
    // The pixels are left as constructed, so tests tell pictures apart by path and size rather
    // than by content.
    phonesim::RgbImage image(width, height);
    return phonesim::EncodeJpeg(image, 80);
}

inline std::filesystem::path HostPathOf(phonesim::PhoneSimulator& phone,
                                        const std::string& phonePath) {
    // relative_path drops the leading slash. Without that, joining an absolute path would discard
    // the host root: "/mnt/sdcard/a.jpg" has to become root/mnt/sdcard/a.jpg.
    return phone.Files().HostRoot() / std::filesystem::path(phonePath).relative_path();
}

inline void WritePhoneFileOf(phonesim::PhoneSimulator& phone, const std::string& phonePath,
                             const std::string& bytes) {
    const std::filesystem::path file = HostPathOf(phone, phonePath);
    // An output stream does not create folders, so the parents must exist before the file is
    // opened.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // when the function returns.
    std::ofstream(file, std::ios::binary) << bytes;
}

// Replaces the phone's photo library by pictures at these paths, their files written too.
inline void PutPictures(phonesim::PhoneSimulator& phone, const std::vector<std::string>& paths,
                        int width, int height) {
    // Held for the whole replacement, so other users of the lock do not see a half-filled library.
    auto lock = phone.Store().Lock();
    auto& section = phone.Store().Section<phonesim::PhotoSection>();
    // Clears the library entries; files written by an earlier call stay in the file tree.
    section.photos.clear();
    for (const std::string& path : paths) {
        phonesim::PhonePhoto photo;
        photo.path = path;
        photo.width = width;
        photo.height = height;
        photo.format = phonesim::kPhotoFormatJpeg;
        photo.bytes = JpegOf(width, height);
        // The file is written before the photo is moved into the section, because the move gives
        // its bytes away.
        WritePhoneFileOf(phone, path, photo.bytes);
        section.Add(std::move(photo));
    }
}

// Pictures copied into the phone's files can join its photo library.
inline void ReadPicturesFromFilesOf(phonesim::PhoneSimulator& phone) {
    const std::filesystem::path root = phone.Files().HostRoot();
    // The reader holds its own copy of the root path, so it keeps no reference to the phone. It
    // stays registered until another one replaces it, which the fixtures do with an empty function
    // in TearDown.
    phonesim::RegisterPictureFileReader(
        [root](phonesim::PhoneStore&, const std::string& path) -> std::optional<std::string> {
            std::ifstream in(root / std::filesystem::path(path).relative_path(), std::ios::binary);
            // A file that cannot be opened gives no value, while an existing empty file gives an
            // empty string.
            if (!in) {
                return std::nullopt;
            }
            return std::string(std::istreambuf_iterator<char>(in), {});
        });
}

class PicturesPhoneTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit PicturesPhoneTest(const char* address) : SimulatedWifiSessionTest(address) {}

    // The base class opens the session first, since the later steps use phone_ and session_. The
    // list lock is handed over before the model is fetched, so the model has it from the start.
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ReadPicturesFromFilesOf(phone_);
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        PictureModel::UsePhotoListLock(&photoListLock_);
        model_ = PictureModel::GetInstance();
        model_->SetPauseFunction([this](std::chrono::milliseconds ms) {
            // The pause function may be called from a thread other than the test's, so the list
            // has its own mutex.
            std::lock_guard guard(pauseMutex_);
            pauses_.push_back(static_cast<int>(ms.count()));
        });
        model_->AddObserver(&events_);
    }
    // The model goes first, while the lock, the observer and the session it works with still
    // exist. model_ must not be used after this.
    void TearDown() override {
        PictureModel::Release();
        PictureModel::UsePhotoListLock(nullptr);
        phonesim::RegisterPictureFileReader({});
        SimulatedWifiSessionTest::TearDown();
    }

    // Changes the phone alone; the model shows the new pictures after the next Load.
    void UsePictures(const std::vector<std::string>& paths, int width = 40, int height = 30) {
        PutPictures(phone_, paths, width, height);
    }
    void WritePhoneFile(const std::string& phonePath, const std::string& bytes) {
        WritePhoneFileOf(phone_, phonePath, bytes);
    }
    std::filesystem::path OnPhone(const std::string& phonePath) {
        return HostPathOf(phone_, phonePath);
    }
    // Asks the photo library, whereas OnPhone gives the path of the file itself. The two can
    // disagree, for example when a test deletes a file behind the library's back.
    bool PhotoOnPhone(const std::string& path) {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::PhotoSection>().FindByPath(path) != nullptr;
    }
    // Reads the photo list and builds the albums, as the main window's loader and
    // "Load_data_Over" do.
    void Load() {
        {
            // The lock covers the listing alone and is released before OnDataLoaded. The model was
            // given this same mutex, and locking it twice on one thread would hang.
            std::lock_guard guard(photoListLock_);
            // A failed assertion leaves Load but not the calling test, which carries on after the
            // call.
            ASSERT_TRUE(session_->GetPhotoSystem()->ListAll());
        }
        ASSERT_TRUE(model_->OnDataLoaded(true));
    }
    std::vector<std::wstring> AlbumNames() const {
        std::vector<std::wstring> names;
        for (int i = 0; i < model_->GetAlbumCount(); ++i) {
            names.push_back(model_->GetAlbumAt(i)->GetName());
        }
        return names;
    }
    std::vector<std::wstring> FileNames(const Album& album) const {
        std::vector<std::wstring> names;
        for (int i = 0; i < album.GetCount(); ++i) {
            const std::wstring path = album.GetAt(i)->GetPath();
            // For "/mnt/sdcard/one/a.jpg" this gives "a.jpg". A path without a slash is returned
            // whole, because npos + 1 wraps to 0.
            names.push_back(path.substr(path.rfind(L'/') + 1));
        }
        return names;
    }
    std::shared_ptr<Album> AlbumAt(const std::wstring& path) const {
        return model_->FindAlbumByPath(path);
    }
    std::vector<int> Pauses() {
        std::lock_guard guard(pauseMutex_);
        return pauses_;
    }
    static std::string Utf8(const std::wstring& text) { return vexa::text::WideToUtf8(text); }

    DeviceGuardState deviceGuard_;  // lets guarded phone operations run, as the main frame does
    std::mutex photoListLock_;
    PictureModel* model_ = nullptr;
    EventRecorder events_;
    std::mutex pauseMutex_;
    std::vector<int> pauses_;
};

}  // namespace vexa::pictures::test
