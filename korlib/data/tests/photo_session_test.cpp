// The photo library as the main program reaches it: through a real Wi-Fi session with the
// simulated phone, whose sample library holds a few hundred JPEG pictures in several
// albums. Lists, thumbnails, registering, renaming and deleting pictures, replies that
// break off or never come, cancel, and a session that is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <set>
#include <string>

#include "common/korlib.h"
#include "common/phone_modules.h"
#include "common/photo_system.h"
#include "common/session.h"
#include "phonesim/jpeg_codec.h"
#include "phonesim/modules/photo_files.h"
#include "phonesim/modules/photo_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using namespace std::chrono_literals;
using vexa::Photo;
using vexa::phonesim::DecodeJpeg;
using vexa::phonesim::FaultSwitches;
using vexa::phonesim::PhonePhoto;
using vexa::phonesim::PhotoSection;
using vexa::phonesim::Reply;
using vexa::phonesim::WireWriter;

// Drives the photo system over a session with a simulated phone and compares its cache with the
// phone's own photo section. The fixture registers a reader for picture files, lets the base class
// set up the session, then takes the photo system from it. Replies are steered in two ways: fault
// switches spoil or withhold them, and handlers registered through Answer return fixed ones.
// Cached photos are used through plain pointers, so tests fetch them again after a new list. A
// marker in the last error shows which failures set an error and which leave it alone.
constexpr const char* kPhoneAddress = "127.0.0.213";
// Put into the last error by SetUp. It is not 0, so a call that merely clears the error would be
// noticed as well.
constexpr int kUntouchedError = 12345;
// Operation number under which tests register their own thumbnail replies; the list is operation
// 1.
constexpr std::uint8_t kThumbnail = 55;

std::wstring Wide(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}
std::string Utf8(const wchar_t* wide) {
    return vexa::text::WideToUtf8(wide);
}

// Cuts at the last slash, so "/sdcard/DCIM/a.jpg" gives "/sdcard/DCIM". A path without a slash
// comes back whole, because rfind then returns npos.
std::string Folder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// A small picture: a colour ramp, as a JPEG file.
std::string RampJpeg(int width, int height) {
    vexa::phonesim::RgbImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The casts wrap above 255, which the sizes used here, at most 200 by 150, never
            // reach.
            image.Set(x, y, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90);
        }
    }
    return vexa::phonesim::EncodeJpeg(image, 85);
}

// Fixture that joins a temporary folder, acting as the phone's storage, to the simulated session.
// The order in SetUp and TearDown matters, because the file reader is registered outside the
// fixture object.
class PhotoSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    PhotoSessionTest() : SimulatedWifiSessionTest(kPhoneAddress, 3) {}
    void SetUp() override {
        // The phone's files lie under a folder of the test.
        const std::string storage = folders_.root() + "/phone";
        // Registered before the base class sets up, so the phone has it from the start. The folder
        // name is captured by value because the reader is called long after SetUp has returned.
        vexa::phonesim::RegisterPictureFileReader(
            [storage](vexa::phonesim::PhoneStore&,
                      const std::string& path) -> std::optional<std::string> {
                // Phone paths begin with a slash, so "/sdcard/a.jpg" is read from
                // "<root>/phone/sdcard/a.jpg". A file that can't be opened gives nullopt, which
                // tells the phone that there is no picture.
                std::ifstream file(storage + path, std::ios::binary);
                if (!file) {
                    return std::nullopt;
                }
                return std::string(std::istreambuf_iterator<char>(file), {});
            });
        SimulatedWifiSessionTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function. Without this check
        // the code below would go on with a session that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        photos_ = session_->GetPhotoSystem();
        ASSERT_NE(photos_, nullptr);
        // Comes last, so that it overwrites any error left by connecting.
        korSetLastError(kUntouchedError);
    }
    void TearDown() override {
        // The base class goes first, while the reader is still in place; then the reader is
        // removed, as it would otherwise point the next user at this test's folder.
        SimulatedWifiSessionTest::TearDown();
        vexa::phonesim::RegisterPictureFileReader(nullptr);
    }

    // Puts a file on the phone, outside the photo library.
    void PutPhoneFile(const std::string& path, const std::string& bytes) {
        // The prefix must match the storage folder in SetUp, and the path must start with a slash.
        folders_.WriteFile("phone" + path, bytes);
    }
    // Returns a copy made under the store's lock, so callers can compare it at leisure without
    // holding the phone up.
    std::vector<PhonePhoto> Library() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<PhotoSection>().photos;
    }
    // Looks up the path the phone itself holds, apart from the client's cache. The lock covers the
    // use of the found pointer, and an unknown id gives "(none)", which no comparison here
    // expects.
    std::string StoredPath(std::uint64_t id) {
        auto lock = phone_.Store().Lock();
        const PhonePhoto* stored =
            phone_.Store().Section<PhotoSection>().Find(static_cast<std::int64_t>(id));
        return stored ? stored->path : "(none)";
    }
    // Makes the phone give this one reply to every request for the operation, whatever the request
    // holds. Calling it again for the same operation puts the newer reply in force.
    void Answer(std::uint8_t operation, Reply reply) {
        phone_.Handlers().Register(
            module_photo, operation,
            [reply](const vexa::phonesim::Request&, vexa::phonesim::PhoneStore&) { return reply; });
    }
    // Lists only if nothing is loaded yet, so a loaded cache costs no further request. Returns
    // null when the list fails or the index is out of range; the photo belongs to the cache.
    Photo* Listed(int i) {
        if (!photos_->IsLoaded() && !photos_->ListAll()) {
            return nullptr;
        }
        return photos_->GetAt(i);
    }

    // Obtained from the session and not freed here.
    vexa::TPhotoSystem* photos_ = nullptr;
};

TEST_F(PhotoSessionTest, ListsTheLibraryInThePhonesOrderWithoutThumbnails) {
    EXPECT_EQ(session_->GetPhotoSystem(), photos_);
    EXPECT_FALSE(photos_->IsLoaded());
    ASSERT_TRUE(photos_->ListAll());
    EXPECT_TRUE(photos_->IsLoaded());
    const std::vector<PhonePhoto> library = Library();
    ASSERT_EQ(photos_->GetCount(), static_cast<int>(library.size()));
    ASSERT_GE(library.size(), 200u);
    std::set<std::string> albums;
    for (int i = 0; i < photos_->GetCount(); ++i) {
        const Photo& photo = *photos_->GetAt(i);
        // Using the same index on both sides is what checks the order, not just the contents.
        const PhonePhoto& stored = library[i];
        SCOPED_TRACE(stored.path);
        EXPECT_EQ(photo.GetId(), static_cast<std::uint64_t>(stored.id));
        EXPECT_EQ(Utf8(photo.GetPathName()), stored.path);
        EXPECT_EQ(photo.GetSize(), stored.bytes.size());
        EXPECT_EQ(photo.GetWidth(), static_cast<std::uint32_t>(stored.width));
        EXPECT_EQ(photo.GetHeight(), static_cast<std::uint32_t>(stored.height));
        EXPECT_EQ(photo.GetFormat(), vexa::phonesim::kPhotoFormatJpeg);
        EXPECT_EQ(Utf8(photo.GetThumbPath()), stored.thumbPath);
        // A list carries only the records; the pictures come one by one through LoadThumbnail.
        EXPECT_EQ(photo.GetThumbData(), nullptr);
        EXPECT_EQ(photo.GetThumbSize(), 0u);
        albums.insert(Folder(stored.path));
    }
    EXPECT_GE(albums.size(), 5u);
    EXPECT_EQ(photos_->GetAt(-1), nullptr);
    EXPECT_EQ(photos_->GetAt(photos_->GetCount()), nullptr);

    photos_->Clear();
    EXPECT_FALSE(photos_->IsLoaded());
    EXPECT_EQ(photos_->GetCount(), 0);
}

TEST_F(PhotoSessionTest, AThumbnailIsARealScaledPictureOfThePhoto) {
    Photo* photo = Listed(7);
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photos_->LoadThumbnail(photo));
    ASSERT_NE(photo->GetThumbData(), nullptr);
    const auto thumbnail = DecodeJpeg(std::string_view(
        reinterpret_cast<const char*>(photo->GetThumbData()), photo->GetThumbSize()));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(std::max(thumbnail->width, thumbnail->height), vexa::phonesim::kThumbnailSide);
    // The shorter side is a whole number of pixels, so the proportions can only match within a
    // tolerance.
    EXPECT_NEAR(static_cast<double>(thumbnail->width) / thumbnail->height,
                static_cast<double>(photo->GetWidth()) / photo->GetHeight(), 0.05);
    EXPECT_EQ(Utf8(photo->GetPathName()), Library()[7].path);
}

TEST_F(PhotoSessionTest, RegistersRenamesAndDeletesPictures) {
    ASSERT_TRUE(photos_->ListAll());
    // The count before adding is also the index at which the first new photo must appear.
    const int listed = photos_->GetCount();
    const std::string path = "/sdcard/Pictures/新相册/海边.jpg";
    const std::string bytes = RampJpeg(200, 150);
    // The file has to be on the phone first: AddPhoto sends only the path, and the size and
    // dimensions come from what the phone finds there.
    PutPhoneFile(path, bytes);

    Photo* added = nullptr;
    ASSERT_TRUE(photos_->AddPhoto(Wide(path).c_str(), &added));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(photos_->GetCount(), listed + 1);
    EXPECT_EQ(photos_->GetAt(listed), added);
    EXPECT_NE(added->GetId(), 0u);
    EXPECT_EQ(Utf8(added->GetPathName()), path);
    EXPECT_EQ(added->GetSize(), bytes.size());
    EXPECT_EQ(added->GetWidth(), 200u);
    EXPECT_EQ(added->GetHeight(), 150u);
    ASSERT_GT(added->GetThumbSize(), 0u);
    EXPECT_TRUE(DecodeJpeg(std::string_view(reinterpret_cast<const char*>(added->GetThumbData()),
                                            added->GetThumbSize())));

    // Without an out pointer the photo still joins the cache.
    PutPhoneFile("/sdcard/Download/b.jpg", RampJpeg(40, 40));
    ASSERT_TRUE(photos_->AddPhoto(L"/sdcard/Download/b.jpg", nullptr));
    EXPECT_EQ(photos_->GetCount(), listed + 2);

    // A path without a picture is refused; *out and the cache stay.
    PutPhoneFile("/sdcard/Download/notes.jpg", "not a picture");
    // Starts with a valid pointer, so a failing call that cleared *out would be caught.
    Photo* untouched = added;
    EXPECT_FALSE(photos_->AddPhoto(L"/sdcard/Download/none.jpg", &untouched));
    EXPECT_FALSE(photos_->AddPhoto(L"/sdcard/Download/notes.jpg", &untouched));
    EXPECT_FALSE(photos_->AddPhoto(nullptr, &untouched));
    EXPECT_EQ(untouched, added);
    EXPECT_EQ(photos_->GetCount(), listed + 2);

    // A rename: the phone reports the new path. A rename onto another picture is not
    // made, and the phone's other path is a failure.
    const std::wstring renamed = L"/sdcard/Pictures/旅行/海边.jpg";
    // Changes only the local record; the phone learns of the new path through UpdatePhoto.
    ASSERT_TRUE(added->SetPathName(renamed.c_str()));
    EXPECT_TRUE(photos_->UpdatePhoto(added));
    EXPECT_EQ(StoredPath(added->GetId()), Utf8(renamed.c_str()));
    // Photo 0 already has this path. After the refusal the local record still holds the refused
    // path while the phone keeps the earlier one, until the reload below.
    ASSERT_TRUE(added->SetPathName(photos_->GetAt(0)->GetPathName()));
    EXPECT_FALSE(photos_->UpdatePhoto(added));
    EXPECT_EQ(StoredPath(added->GetId()), Utf8(renamed.c_str()));
    EXPECT_FALSE(photos_->UpdatePhoto(nullptr));
    // A refusal by the phone leaves the last error alone, unlike an update that gets no reply.
    EXPECT_EQ(korGetLastError(), kUntouchedError);

    // A reload sees what the phone now holds.
    const std::uint64_t id = added->GetId();
    ASSERT_TRUE(photos_->ListAll());
    ASSERT_EQ(photos_->GetCount(), listed + 2);
    Photo* reloaded = photos_->GetAt(listed);
    EXPECT_EQ(reloaded->GetId(), id);
    EXPECT_EQ(reloaded->GetPathName(), renamed);

    ASSERT_TRUE(photos_->DeletePhoto(reloaded));
    EXPECT_EQ(photos_->GetCount(), listed + 1);
    EXPECT_EQ(Library().size(), static_cast<std::size_t>(listed + 1));
    for (const PhonePhoto& stored : Library()) {
        EXPECT_NE(stored.id, static_cast<std::int64_t>(id));
    }
}

TEST_F(PhotoSessionTest, DeletesOnlyWhatTheCacheHoldsAndThePhoneConfirms) {
    Photo* first = Listed(0);
    ASSERT_NE(first, nullptr);
    const int listed = photos_->GetCount();

    // A photo of the caller's own is never sent.
    Photo own;
    const std::size_t sent = phone_.Requests().Count();
    EXPECT_FALSE(photos_->DeletePhoto(&own));
    EXPECT_FALSE(photos_->DeletePhoto(nullptr));
    EXPECT_EQ(phone_.Requests().Count(), sent);

    // The phone no longer knows the photo: it answers with id 0 and the photo stays.
    {
        // Removes the photo behind the client's back. The inner block gives up the store's lock
        // before DeletePhoto has the phone look into the same store.
        auto lock = phone_.Store().Lock();
        ASSERT_TRUE(phone_.Store().Section<PhotoSection>().Erase(
            static_cast<std::int64_t>(first->GetId())));
    }
    EXPECT_FALSE(photos_->DeletePhoto(first));
    EXPECT_EQ(photos_->GetCount(), listed);
    EXPECT_EQ(photos_->GetAt(0), first);
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

TEST_F(PhotoSessionTest, AThumbnailThatDoesNotComeIsAFailureAndKeepsTheOldOne) {
    Photo* photo = Listed(3);
    ASSERT_NE(photo, nullptr);
    // Kept as a separate string, since the photo's own text is what a bad reply might change.
    const std::wstring path = photo->GetPathName();
    const unsigned char old[] = {1, 2, 3};

    FaultSwitches closes;
    closes.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    FaultSwitches resets;
    resets.end = vexa::phonesim::ConnectionEnd::kResetBeforeReply;
    FaultSwitches garbage;
    garbage.garbageBody = true;
    for (const auto& [name, faults] :
         {std::pair{"closed", closes}, std::pair{"reset", resets}, std::pair{"garbage", garbage}}) {
        SCOPED_TRACE(name);
        // Set anew in each round, so every kind of fault is tested against a known thumbnail.
        ASSERT_TRUE(photo->SetThumbData(old, sizeof old));
        phone_.SetFaults(faults);
        EXPECT_FALSE(photos_->LoadThumbnail(photo));
        phone_.SetFaults({});
        ASSERT_EQ(photo->GetThumbSize(), sizeof old);
        EXPECT_EQ(photo->GetThumbData()[2], 3);
        EXPECT_EQ(photo->GetPathName(), path);
    }

    // No record for the id: a failure too.
    Answer(kThumbnail, Reply{1, 0, {}});
    EXPECT_FALSE(photos_->LoadThumbnail(photo));
    EXPECT_EQ(photo->GetThumbSize(), sizeof old);
    EXPECT_FALSE(photos_->LoadThumbnail(nullptr));

    // The phone takes the request and never answers; the wait ends when the phone goes.
    phone_.SetFaults([] {
        FaultSwitches silent;
        silent.noReply = true;
        return silent;
    }());
    const std::size_t sent = phone_.Requests().Count();
    // Runs on another thread because the call blocks until the phone is stopped below.
    auto loading = std::async(std::launch::async, [&] { return photos_->LoadThumbnail(photo); });
    // Waits until the phone has the request, so that Stop ends a real wait and not a call that has
    // yet to send.
    ASSERT_TRUE(phone_.Requests().WaitForCount(sent + 1, 60s));
    phone_.Stop();
    EXPECT_FALSE(loading.get());
    EXPECT_EQ(photo->GetThumbSize(), sizeof old);
    EXPECT_EQ(korGetLastError(), kUntouchedError);
}

// Replies made by hand: the record of photo 9 at a new path, with a size beyond 32 bits.
Reply RecordOfNine(std::string_view thumbnail) {
    return Reply{1, 1,
                 WireWriter()
                     .Int64(9)
                     .Text("/sdcard/DCIM/Camera/新.jpg")
                     .Int64(0x1'0000'2345)
                     .Int32(64)
                     .Int32(48)
                     .Byte(7)
                     .Text("/sdcard/DCIM/.thumbnails/9.jpg")
                     .Block(thumbnail)
                     .Take()};
}

TEST_F(PhotoSessionTest, RepliesUpdateTheRecordAndReplaceOnlyANonEmptyThumbnail) {
    Photo* photo = Listed(0);
    ASSERT_NE(photo, nullptr);
    const unsigned char old[] = {9, 9};
    ASSERT_TRUE(photo->SetThumbData(old, sizeof old));

    // With an empty block the other fields are still taken over, while the two old thumbnail bytes
    // stay.
    Answer(kThumbnail, RecordOfNine(""));
    ASSERT_TRUE(photos_->LoadThumbnail(photo));
    // The id is taken from the reply too, whichever photo was asked for.
    EXPECT_EQ(photo->GetId(), 9u);
    EXPECT_EQ(photo->GetPathName(), std::wstring(L"/sdcard/DCIM/Camera/新.jpg"));
    EXPECT_EQ(photo->GetSize(), 0x2345u);
    EXPECT_EQ(photo->GetWidth(), 64u);
    EXPECT_EQ(photo->GetFormat(), static_cast<Photo::Format>(7));
    ASSERT_EQ(photo->GetThumbSize(), sizeof old);

    Answer(kThumbnail, RecordOfNine("new"));
    ASSERT_TRUE(photos_->LoadThumbnail(photo));
    ASSERT_EQ(photo->GetThumbSize(), 3u);
    EXPECT_EQ(photo->GetThumbData()[0], 'n');

    // A list whose size fields exceed 32 bits keeps their low bits; one that breaks off is
    // taken not at all.
    std::string records;
    for (int i = 0; i < 2; ++i) {
        std::string record = RecordOfNine("").body;
        // An empty block is just its four-byte length, so dropping four bytes leaves a record as
        // the list has it.
        records += record.substr(0, record.size() - 4);  // without the thumbnail block
    }
    Answer(1, Reply{1, 2, records});
    ASSERT_TRUE(photos_->ListAll());
    ASSERT_EQ(photos_->GetCount(), 2);
    EXPECT_EQ(photos_->GetAt(1)->GetSize(), 0x2345u);
    // Announces three records but holds bytes for two, so reading the third runs out. The two
    // complete ones are not kept either.
    Answer(1, Reply{1, 3, records});
    EXPECT_FALSE(photos_->ListAll());
    EXPECT_EQ(photos_->GetCount(), 0);
    EXPECT_FALSE(photos_->IsLoaded());
}

TEST_F(PhotoSessionTest, WithoutAReplyNothingChangesAndAnUpdateSetsTheTimeOutError) {
    Photo* photo = Listed(0);
    ASSERT_NE(photo, nullptr);
    FaultSwitches closes;
    closes.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.SetFaults(closes);
    EXPECT_FALSE(photos_->UpdatePhoto(photo));
    EXPECT_EQ(korGetLastError(), err_reply_timeout);
    // Puts the marker back, so the lines below can show that a delete or add without a reply sets
    // no error.
    korSetLastError(kUntouchedError);
    EXPECT_FALSE(photos_->DeletePhoto(photo));
    Photo* out = nullptr;
    EXPECT_FALSE(photos_->AddPhoto(L"/sdcard/a.jpg", &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(korGetLastError(), kUntouchedError);
    // Checked before the next list, which empties the cache and would end the life of this
    // pointer.
    EXPECT_EQ(photos_->GetAt(0), photo);
    // A list without reply leaves the cache empty.
    EXPECT_FALSE(photos_->ListAll());
    EXPECT_EQ(photos_->GetCount(), 0);
    EXPECT_FALSE(photos_->IsLoaded());
}

TEST_F(PhotoSessionTest, CancelEndsAWaitingListWithAnEmptyCache) {
    ASSERT_TRUE(photos_->ListAll());
    photos_->CancelRequest();  // nothing pending: nothing happens
    ASSERT_TRUE(photos_->IsLoaded());
    FaultSwitches silent;
    silent.noReply = true;
    phone_.SetFaults(silent);
    const std::size_t sent = phone_.Requests().Count();
    // ListAll blocks without a reply, so it runs on its own thread while this one cancels.
    auto listing = std::async(std::launch::async, [this] { return photos_->ListAll(); });
    ASSERT_TRUE(phone_.Requests().WaitForCount(sent + 1, 60s));
    // The request waits once it was sent; cancel until the wait has ended.
    while (listing.wait_for(10ms) != std::future_status::ready) {
        photos_->CancelRequest();
    }
    // A cancelled list returns true although it loaded nothing. Callers have to ask IsLoaded to
    // tell it from a finished one.
    EXPECT_TRUE(listing.get());
    EXPECT_EQ(photos_->GetCount(), 0);
    EXPECT_FALSE(photos_->IsLoaded());
}

TEST_F(PhotoSessionTest, WithoutTheSessionNothingIsSent) {
    // Loads the cache first, so that the count of 0 after the failed list means it was emptied.
    Photo* photo = Listed(0);
    ASSERT_NE(photo, nullptr);
    session_->Close();
    // Counted after Close, so requests made while closing don't matter.
    const std::size_t sent = phone_.Requests().Count();
    // The list empties the cache before it looks for the phone.
    EXPECT_FALSE(photos_->ListAll());
    EXPECT_EQ(photos_->GetCount(), 0);
    EXPECT_FALSE(photos_->AddPhoto(L"/sdcard/a.jpg", nullptr));
    // A photo of the test's own, because the failed list has already emptied the cache that the
    // earlier pointer came from.
    Photo own;
    EXPECT_FALSE(photos_->LoadThumbnail(&own));
    EXPECT_FALSE(photos_->UpdatePhoto(&own));
    // Without a session even UpdatePhoto sets no error; it does so only when a reply fails to
    // come.
    EXPECT_EQ(korGetLastError(), kUntouchedError);
    EXPECT_EQ(phone_.Requests().Count(), sent);
}

}  // namespace
