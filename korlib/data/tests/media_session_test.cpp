// The theme, ring-tone and wallpaper systems as a real Wi-Fi session hands them out,
// against the simulated phone, whose themes, ring tones and wallpapers are files of its
// file tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "common/kor_last_error.h"
#include "common/korlib.h"
#include "common/phone_modules.h"
#include "common/ring_system.h"
#include "common/session.h"
#include "common/theme_system.h"
#include "common/wallpaper_system.h"
#include "phonesim/modules/media_files.h"
#include "phonesim/modules/media_section.h"
#include "phonesim/simulator.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace {

using vexa::phonesim::FaultSwitches;
using vexa::phonesim::MediaSection;
using vexa::phonesim::Reply;
using vexa::phonesim::Request;
using vexa::phonesim::StorageKind;
using vexa::phonesim::WireWriter;
using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

constexpr const char* kPhoneAddress = "127.0.0.226";

// Opens a real session to the simulated phone through its base class. Tests act through the
// session's systems and check the outcome in phone_, either in its file tree and media settings or
// by counting its requests.
class MediaSessionTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    MediaSessionTest() : SimulatedWifiSessionTest(kPhoneAddress, 3) {}

    // These accessors ask the session each time. They stay usable after the session is closed,
    // which the last test relies on.
    vexa::TFileSystem& Files() { return *session_->GetFileSystem(); }
    vexa::TThemeSystem& Themes() { return *session_->GetThemeSystem(); }
    vexa::TRingSystem& Rings() { return *session_->GetRingSystem(); }
    vexa::TWallPaperSystem& Wallpapers() { return *session_->GetWallPaperSystem(); }

    // Looks into the simulator's file tree directly instead of asking through the session, so a
    // stale cache cannot hide what happened to the file.
    bool OnPhone(const std::wstring& path) {
        return vexa::phonesim::IsRegularFile(phone_.Files(), WideToUtf8(path));
    }
    // Returns a copy that is made while the store is locked; tests can then read it without
    // holding the lock.
    MediaSection Media() {
        const auto lock = phone_.Store().Lock();
        return vexa::phonesim::MediaOf(phone_.Store());
    }
    // Sets the SD card's size so that exactly `freeBytes` of it are free.
    void SetSdCardFree(std::uint64_t freeBytes) {
        const auto report = phone_.Files().Report(StorageKind::kSdCard);
        // Free space is total less used, so with 5000 bytes used and 1000 wanted free the total
        // becomes 6000. Tests call RefreshStorage afterwards so that the session learns the new
        // figures.
        phone_.Files().SetTotal(StorageKind::kSdCard, report.used + freeBytes);
    }
    // The content is just a repeated letter: ring-tone uploads are placed by name and size, so no
    // real sound is needed.
    std::wstring LocalFile(const std::string& name, std::size_t size) {
        return Utf8ToWide(folders_.WriteFile("local/" + name, std::string(size, 'r')));
    }
    // Answers the module's operation with `reply` from now on.
    void Answer(std::uint8_t module, std::uint8_t operation, Reply reply) {
        // The reply is captured by value, because the handler is called long after this function
        // has returned.
        phone_.Handlers().Register(
            module, operation,
            [reply](const Request&, vexa::phonesim::PhoneStore&) { return reply; });
    }
};

// Copies the paths, so the result stays good when the list is changed or loaded again.
std::vector<std::wstring> ThemePaths(vexa::TThemeSystem& themes) {
    std::vector<std::wstring> paths;
    for (int i = 0; i < themes.GetCount(); ++i) {
        paths.emplace_back(themes.GetAt(i)->GetPath());
    }
    return paths;
}

// --- themes ------------------------------------------------------------------------------

TEST_F(MediaSessionTest, ThemesListInThePhoneOrderWithTheirFlagAndValue) {
    vexa::TThemeSystem& themes = Themes();
    EXPECT_FALSE(themes.IsLoaded());
    ASSERT_TRUE(themes.ListAll());
    EXPECT_TRUE(themes.IsLoaded());
    // The themes of the phone storage come first, then those on the card.
    EXPECT_EQ(ThemePaths(themes),
              (std::vector<std::wstring>{L"/mnt/sdcard/我的主题/Ocean.theme",
                                         L"/mnt/sdcard/我的主题/经典.theme",
                                         L"/mnt/sdcard/external_sd/我的主题/Night Sky.theme",
                                         L"/mnt/sdcard/external_sd/我的主题/Sunset.theme",
                                         L"/mnt/sdcard/external_sd/我的主题/Untitled.theme"}));
    EXPECT_FALSE(themes.GetAt(0)->IsCurrent());
    EXPECT_EQ(themes.GetAt(0)->GetValue(), 7);
    EXPECT_TRUE(themes.GetAt(1)->IsCurrent());
    EXPECT_EQ(themes.GetAt(1)->GetValue(), 3);
    EXPECT_EQ(themes.GetAt(2)->GetValue(), 12);
    EXPECT_EQ(themes.GetAt(4)->GetValue(), 18);
    // An index just past the five themes and a negative one both give null instead of failing.
    EXPECT_EQ(themes.GetAt(5), nullptr);
    EXPECT_EQ(themes.GetAt(-1), nullptr);
}

TEST_F(MediaSessionTest, ADeletedThemeFileIsGoneFromThePhoneAndTheNextList) {
    vexa::TThemeSystem& themes = Themes();
    ASSERT_TRUE(themes.ListAll());
    // Copied into a string because the path is still needed after the theme has been deleted.
    const std::wstring deleted = themes.GetAt(0)->GetPath();
    ASSERT_TRUE(OnPhone(deleted));
    // Success is the value 1. The theme leaves the cache right away, without a new list.
    EXPECT_EQ(themes.DeleteTheme(themes.GetAt(0)), 1);
    EXPECT_FALSE(OnPhone(deleted));
    EXPECT_EQ(themes.GetCount(), 4);

    // A theme file deleted through the file system leaves the list as well.
    ASSERT_TRUE(Files().DeleteFile(themes.GetAt(1)->GetPath()));
    ASSERT_TRUE(themes.ListAll());
    EXPECT_EQ(ThemePaths(themes),
              (std::vector<std::wstring>{L"/mnt/sdcard/我的主题/经典.theme",
                                         L"/mnt/sdcard/external_sd/我的主题/Sunset.theme",
                                         L"/mnt/sdcard/external_sd/我的主题/Untitled.theme"}));
}

TEST_F(MediaSessionTest, ThemeDeletionKeepsTheThemeWhenItCannotDelete) {
    vexa::TThemeSystem& themes = Themes();
    ASSERT_TRUE(themes.ListAll());
    vexa::CTheme* listed = themes.GetAt(0);

    // A theme of another system's making is refused without a request.
    vexa::CTheme* made = themes.NewTheme();
    // A theme from NewTheme counts as part of the list at once, making five listed plus one new.
    ASSERT_EQ(themes.GetCount(), 6);
    made->SetPath(listed->GetPath());
    const std::size_t sent = phone_.Requests().Count();
    // Implements the interface with the path of a listed theme, so a refusal shows that the object
    // itself must belong to the system and that a matching path is not enough.
    struct StrayTheme final : vexa::CTheme {
        const wchar_t* GetPath() const override { return L"/mnt/sdcard/我的主题/Ocean.theme"; }
        bool SetPath(const wchar_t*) override { return true; }
        int GetValue() const override { return 0; }
        bool IsCurrent() const override { return false; }
        void SetCurrent(bool) override {}
        void SetValue(int) override {}
    } stray;
    EXPECT_EQ(themes.DeleteTheme(&stray), 0);
    EXPECT_EQ(themes.DeleteTheme(nullptr), 0);
    // Neither the foreign object nor null led to a request.
    EXPECT_EQ(phone_.Requests().Count(), sent);

    // The phone drops the connection instead of deleting.
    FaultSwitches faults;
    faults.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.SetFaults(faults);
    EXPECT_EQ(themes.DeleteTheme(listed), 0);
    // A deletion without an answer leaves the same object at the same place, and all six themes
    // stay cached.
    EXPECT_EQ(themes.GetAt(0), listed);
    EXPECT_EQ(themes.GetCount(), 6);

    // A list that fails leaves an empty cache; the loaded flag stays.
    EXPECT_FALSE(themes.ListAll());
    // From here on the theme pointers taken earlier must not be used, as the failed list has
    // emptied the cache.
    EXPECT_EQ(themes.GetCount(), 0);
    EXPECT_TRUE(themes.IsLoaded());
    // The faults end before the last check, which looks at the phone: after all the refused and
    // unanswered deletions the file is still there.
    phone_.SetFaults({});
    EXPECT_TRUE(OnPhone(L"/mnt/sdcard/我的主题/Ocean.theme"));
}

TEST_F(MediaSessionTest, AThemeListThatBreaksOffIsNoList) {
    // The reply announces two records but carries only one, a path with its byte and number.
    Answer(module_theme, 1, Reply{1, 2, WireWriter().Text("/a.theme").Byte(1).Int32(5).Take()});
    EXPECT_FALSE(Themes().ListAll());
    // The one complete record is dropped too: a list is taken whole or not at all. As no list has
    // ever succeeded, the loaded flag stays false.
    EXPECT_EQ(Themes().GetCount(), 0);
    EXPECT_FALSE(Themes().IsLoaded());
}

// --- ring tones --------------------------------------------------------------------------

TEST_F(MediaSessionTest, RingTonesListBecomeTheDefaultAndDelete) {
    vexa::TRingSystem& rings = Rings();
    ASSERT_TRUE(rings.ListAll());
    ASSERT_EQ(rings.GetCount(), 3);
    EXPECT_STREQ(rings.GetAt(0)->GetFullPath(), L"/mnt/sdcard/ringtones/Morning.wav");
    EXPECT_STREQ(rings.GetAt(2)->GetFullPath(),
                 L"/mnt/sdcard/external_sd/ringtones/Classic Bell.wav");
    EXPECT_EQ(rings.GetAt(0)->GetFileSize(), 44u + 2000u);
    EXPECT_EQ(rings.GetAt(3), nullptr);

    vexa::Ring* bell = rings.GetAt(2);
    ASSERT_TRUE(rings.SetDefaultRing(bell));
    // The phone itself must have taken the path as its current ring tone; the cached object stays
    // where it was.
    EXPECT_EQ(Media().currentRing, WideToUtf8(bell->GetFullPath()));
    EXPECT_EQ(rings.GetAt(2), bell);

    // Kept as a copy, since the ring tone it comes from is about to be deleted.
    const std::wstring deleted = rings.GetAt(0)->GetFullPath();
    ASSERT_TRUE(rings.DeleteRing(rings.GetAt(0)));
    EXPECT_EQ(rings.GetCount(), 2);
    EXPECT_FALSE(OnPhone(deleted));
    // Lists again to show that the phone agrees with the shortened cache.
    ASSERT_TRUE(rings.ListAll());
    EXPECT_EQ(rings.GetCount(), 2);

    vexa::Ring stray;
    // Has the path of a cached ring tone but is not the cached object. Both calls look for the
    // object, so they fail with not found before any request.
    stray.SetFullPath(rings.GetAt(0)->GetFullPath());
    const std::size_t sent = phone_.Requests().Count();
    EXPECT_FALSE(rings.DeleteRing(&stray));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_FALSE(rings.SetDefaultRing(&stray));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_EQ(phone_.Requests().Count(), sent);
}

TEST_F(MediaSessionTest, RingToneRepliesAreCheckedAgainstThePath) {
    struct Case {
        const char* name;
        Reply reply;
        bool done;
        int error;  // the last error after a refusal
    };
    const std::string path = "/mnt/sdcard/ringtones/Morning.wav";
    // A request counts as done only when one record comes back and its text is the ring tone's
    // path, letter case aside. No record is a count mismatch; a wrong or missing text is a
    // decoding failure.
    const Case cases[] = {
        {"same path in other case",
         Reply{1, 1, WireWriter().Text("/MNT/sdcard/RINGTONES/morning.WAV").Take()}, true, 0},
        {"no record", Reply{1, 0, {}}, false, err_record_count_mismatch},
        {"another path", Reply{1, 1, WireWriter().Text("/mnt/sdcard/ringtones/x.wav").Take()},
         false, err_protocol_decode_failed},
        {"no text", Reply{1, 1, {}}, false, err_protocol_decode_failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Operation 3 deletes and 9 sets the default, as the choice below shows; both must judge
        // the replies alike.
        for (const std::uint8_t operation : {std::uint8_t{3}, std::uint8_t{9}}) {
            Answer(module_ring, operation, c.reply);
            // The prepared replies delete nothing on the phone, so each pass can list again and
            // start from the same three ring tones.
            ASSERT_TRUE(Rings().ListAll());
            vexa::Ring* ring = Rings().GetAt(0);
            ASSERT_STREQ(ring->GetFullPath(), Utf8ToWide(path).c_str());
            // Cleared so that a success is seen to leave 0 and a refusal cannot borrow the error
            // of the pass before.
            korSetLastError(0);
            const bool done =
                operation == 3 ? Rings().DeleteRing(ring) : Rings().SetDefaultRing(ring);
            EXPECT_EQ(done, c.done);
            EXPECT_EQ(korGetLastError(), c.error);
            // Only a delete the phone confirmed takes the ring tone out of the cache.
            EXPECT_EQ(Rings().GetCount(), operation == 3 && c.done ? 2 : 3);
        }
    }
}

TEST_F(MediaSessionTest, AnUploadedRingToneTakesAFreeNameAndIsListed) {
    // Uploads choose their folder from the refreshed storage state; without this call nothing
    // counts as mounted.
    ASSERT_TRUE(Files().RefreshStorage());
    const std::wstring local = LocalFile("Bell.wav", 3000);
    vexa::Ring* first = nullptr;
    ASSERT_TRUE(Rings().UploadRing(local.c_str(), &first));
    EXPECT_STREQ(first->GetFullPath(), L"/mnt/sdcard/external_sd/ringtones/Bell.wav");
    // The size is not filled in by the upload. It shows as 3000 only after the next ListAll.
    EXPECT_EQ(first->GetFileSize(), 0u);
    // The new entry goes to the end of the cache, and the caller gets that same object rather than
    // a copy.
    EXPECT_EQ(Rings().GetAt(Rings().GetCount() - 1), first);
    vexa::Ring* second = nullptr;
    ASSERT_TRUE(Rings().UploadRing(local.c_str(), &second));
    // The name is taken by the first upload, so a number is put before the extension and nothing
    // is overwritten.
    EXPECT_STREQ(second->GetFullPath(), L"/mnt/sdcard/external_sd/ringtones/Bell_1.wav");

    ASSERT_TRUE(Rings().ListAll());
    std::vector<std::wstring> listed;
    for (int i = 0; i < Rings().GetCount(); ++i) {
        listed.emplace_back(Rings().GetAt(i)->GetFullPath());
        if (listed.back().ends_with(L"Bell_1.wav")) {
            EXPECT_EQ(Rings().GetAt(i)->GetFileSize(), 3000u);
        }
    }
    // Three ring tones of the sample phone and the two uploads.
    EXPECT_EQ(listed.size(), 5u);
}

TEST_F(MediaSessionTest, ARingToneGoesWhereThereIsRoomForIt) {
    struct Case {
        const char* name;
        std::size_t fileSize;
        std::uint64_t sdCardFree;
        const char* sdCardState;
        const char* phoneState;
        const wchar_t* folder;  // null: refused
    };
    // The card is used only when its free bytes exceed the file size: 1001 free takes a file of
    // 1000, while 1000 free sends it to the phone storage. 4 GiB is 2 to the power of 32, which
    // would be 0 in 32 bits, so that case needs the comparison in 64 bits. A state other than
    // mounted rules an area out.
    const Case cases[] = {
        {"room on the card", 1000, 1001, "mounted", "mounted",
         L"/mnt/sdcard/external_sd/ringtones/"},
        {"the card's free bytes equal the size", 1000, 1000, "mounted", "mounted",
         L"/mnt/sdcard/ringtones/"},
        {"4 GiB free on the card", 1 << 20, 4 * kGiB, "mounted", "mounted",
         L"/mnt/sdcard/external_sd/ringtones/"},
        {"no card", 1000, 4 * kGiB, "removed", "mounted", L"/mnt/sdcard/ringtones/"},
        {"nothing mounted", 1000, 4 * kGiB, "removed", "shared", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The states and the card size are set first and refreshed afterwards, because the upload
        // goes by what the last refresh reported.
        phone_.Files().SetState(StorageKind::kSdCard, c.sdCardState);
        phone_.Files().SetState(StorageKind::kPhoneStorage, c.phoneState);
        SetSdCardFree(c.sdCardFree);
        ASSERT_TRUE(Files().RefreshStorage());
        // A new name for each case, tone1.mp3, tone2.mp3 and so on, so that no earlier upload
        // forces a numbered name and the expected path stays simple.
        const std::string name = "tone" + std::to_string(++n) + ".mp3";
        vexa::Ring* ring = nullptr;
        const std::wstring local = LocalFile(name, c.fileSize);
        // The upload succeeds exactly when the case names a folder.
        EXPECT_EQ(Rings().UploadRing(local.c_str(), &ring), c.folder != nullptr);
        if (c.folder) {
            ASSERT_NE(ring, nullptr);
            EXPECT_EQ(ring->GetFullPath(), c.folder + Utf8ToWide(name));
            EXPECT_TRUE(OnPhone(ring->GetFullPath()));
        }
    }
}

TEST_F(MediaSessionTest, UploadsRefuseWhatTheyCannotPlace) {
    // The storage areas were never refreshed: nothing counts as mounted.
    const std::wstring local = LocalFile("Bell.wav", 100);
    const std::size_t sent = phone_.Requests().Count();
    vexa::Ring* ring = nullptr;
    vexa::Wallpaper* wallpaper = nullptr;
    EXPECT_FALSE(Rings().UploadRing(local.c_str(), &ring));
    EXPECT_FALSE(Wallpapers().UploadWallpaper(local.c_str(), &wallpaper));
    // Both uploads were refused before anything was sent, and the output pointers were left null.
    EXPECT_EQ(phone_.Requests().Count(), sent);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(wallpaper, nullptr);

    ASSERT_TRUE(Files().RefreshStorage());
    const std::wstring folder = Utf8ToWide(folders_.root()) + L"/local/";
    // A path that ends in a slash, or in one or two dots, has no file name to use on the phone.
    // The storage is refreshed by now, so only the path can be the cause.
    for (const std::wstring& bad : {folder, folder + L"..", folder + L"."}) {
        SCOPED_TRACE(WideToUtf8(bad));
        EXPECT_FALSE(Rings().UploadRing(bad.c_str(), &ring));
        EXPECT_FALSE(Wallpapers().UploadWallpaper(bad.c_str(), &wallpaper));
    }
    EXPECT_FALSE(Rings().UploadRing(nullptr, &ring));
    // No refused upload may leave an entry behind.
    EXPECT_EQ(Rings().GetCount(), 0);
    EXPECT_EQ(Wallpapers().GetCount(), 0);
}

// --- wallpapers --------------------------------------------------------------------------

TEST_F(MediaSessionTest, WallpapersListWithTheirPictures) {
    // A file that is no picture lists without one.
    vexa::phonesim::WriteFileIfMissing(phone_.Files(), "/mnt/sdcard/wallpaper/broken.png", "");
    ASSERT_TRUE(Wallpapers().ListAll());
    // The three wallpapers of the sample phone plus the broken one, which sorts in at index 2
    // after Autumn and Lake.
    ASSERT_EQ(Wallpapers().GetCount(), 4);
    const vexa::Wallpaper* autumn = Wallpapers().GetAt(0);
    EXPECT_STREQ(autumn->GetPathName(), L"/mnt/sdcard/wallpaper/Autumn.png");
    // Reads the file straight from the phone's tree, as the measure for what the list delivered.
    const std::string file =
        vexa::phonesim::ReadSmallFile(phone_.Files(), "/mnt/sdcard/wallpaper/Autumn.png", 1 << 20);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(autumn->GetFileSize(), file.size());
    // This has to hold before the next check reads that many bytes from the picture data.
    ASSERT_EQ(autumn->GetDataSize(), file.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(autumn->GetData()), file.size()), file);

    const vexa::Wallpaper* broken = Wallpapers().GetAt(2);
    EXPECT_STREQ(broken->GetPathName(), L"/mnt/sdcard/wallpaper/broken.png");
    // The entry is kept although it has no picture, so callers must be ready for null data with
    // size 0.
    EXPECT_EQ(broken->GetData(), nullptr);
    EXPECT_EQ(broken->GetDataSize(), 0u);
    EXPECT_STREQ(Wallpapers().GetAt(3)->GetPathName(),
                 L"/mnt/sdcard/external_sd/wallpaper/星空.png");
}

TEST_F(MediaSessionTest, AWallpaperIsSetAndDeleted) {
    vexa::TWallPaperSystem& wallpapers = Wallpapers();
    ASSERT_TRUE(wallpapers.ListAll());
    // Without the broken file of the test before, index 2 is the picture on the card.
    ASSERT_TRUE(wallpapers.SetWallpaper(wallpapers.GetAt(2)));
    EXPECT_EQ(Media().currentWallpaper, "/mnt/sdcard/external_sd/wallpaper/星空.png");

    // Any picture of the phone, as the pictures page sets it.
    vexa::Wallpaper* picture = wallpapers.NewWallpaper();
    picture->SetPathName(L"/mnt/sdcard/Pictures/sunset.png");
    wallpapers.AddToCache(picture);
    wallpapers.AddToCache(picture);  // once only
    // Three listed wallpapers and this picture: adding it twice has made one entry.
    ASSERT_EQ(wallpapers.GetCount(), 4);
    ASSERT_TRUE(wallpapers.SetWallpaper(picture));
    EXPECT_EQ(Media().currentWallpaper, "/mnt/sdcard/Pictures/sunset.png");
    // The phone refuses what is no picture, without a code.
    picture->SetPathName(L"/mnt/sdcard/Documents/readme.txt");
    korSetLastError(0);
    EXPECT_FALSE(wallpapers.SetWallpaper(picture));
    // The error was cleared before the call and is still 0, so the return value alone tells of
    // this refusal.
    EXPECT_EQ(korGetLastError(), 0);

    // Copied before the delete, and checked so that the test is known to delete the intended file.
    const std::wstring lake = wallpapers.GetAt(1)->GetPathName();
    ASSERT_EQ(lake, L"/mnt/sdcard/wallpaper/Lake.png");
    ASSERT_TRUE(wallpapers.DeleteWallpaper(wallpapers.GetAt(1)));
    EXPECT_FALSE(OnPhone(lake));
    EXPECT_EQ(wallpapers.GetCount(), 3);
    // Only wallpapers are deleted: the picture stays on the phone and in the cache.
    picture->SetPathName(L"/mnt/sdcard/Pictures/sunset.png");
    EXPECT_FALSE(wallpapers.DeleteWallpaper(picture));
    EXPECT_EQ(korGetLastError(), err_record_count_mismatch);
    EXPECT_TRUE(OnPhone(L"/mnt/sdcard/Pictures/sunset.png"));

    // Never added to the cache, so both calls end with not found.
    vexa::Wallpaper stray;
    EXPECT_FALSE(wallpapers.DeleteWallpaper(&stray));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
    EXPECT_FALSE(wallpapers.SetWallpaper(&stray));
    EXPECT_EQ(korGetLastError(), err_item_not_found);
}

TEST_F(MediaSessionTest, AWallpaperRequestWithoutAnAnswerSetsTheReceiveError) {
    vexa::TWallPaperSystem& wallpapers = Wallpapers();
    ASSERT_TRUE(wallpapers.ListAll());
    FaultSwitches faults;
    faults.end = vexa::phonesim::ConnectionEnd::kCloseBeforeReply;
    phone_.SetFaults(faults);
    // The delete runs first and fails, so index 0 still holds a wallpaper for the second pass to
    // set.
    for (const bool deleting : {true, false}) {
        // Cleared on each pass, so the second request has to set the error itself.
        korSetLastError(0);
        EXPECT_FALSE(deleting ? wallpapers.DeleteWallpaper(wallpapers.GetAt(0))
                              : wallpapers.SetWallpaper(wallpapers.GetAt(0)));
        EXPECT_EQ(korGetLastError(), err_socket_receive_failed);
    }
    EXPECT_EQ(wallpapers.GetCount(), 3);
    korSetLastError(0);
    EXPECT_FALSE(wallpapers.ListAll());
    EXPECT_EQ(korGetLastError(), err_socket_receive_failed);
    // A list that was asked for but not answered empties the cache, unlike the two failed requests
    // before it, which left all three entries.
    EXPECT_EQ(wallpapers.GetCount(), 0);
}

TEST_F(MediaSessionTest, AnUploadedWallpaperGoesToTheCardOrElseThePhoneStorage) {
    // Takes a real picture as the upload, so that the list at the end has picture data to deliver.
    const std::string png =
        vexa::phonesim::ReadSmallFile(phone_.Files(), "/mnt/sdcard/Pictures/sunset.png", 1 << 20);
    ASSERT_FALSE(png.empty());
    const std::wstring local = Utf8ToWide(folders_.WriteFile("local/beach.png", png));
    ASSERT_TRUE(Files().RefreshStorage());
    vexa::Wallpaper* uploaded = nullptr;
    ASSERT_TRUE(Wallpapers().UploadWallpaper(local.c_str(), &uploaded));
    EXPECT_STREQ(uploaded->GetPathName(), L"/mnt/sdcard/external_sd/wallpaper/beach.png");
    // The upload does not load the picture into the new entry; the data comes with the next list.
    EXPECT_EQ(uploaded->GetData(), nullptr);

    // With a full card the wallpaper still goes there: no room is asked for.
    SetSdCardFree(0);
    // The phone storage is not mounted either, so the card is the only place left even with no
    // byte free. A ring tone would be refused here.
    phone_.Files().SetState(StorageKind::kPhoneStorage, "shared");
    ASSERT_TRUE(Files().RefreshStorage());
    ASSERT_TRUE(Wallpapers().UploadWallpaper(local.c_str(), &uploaded));
    // The first upload already holds beach.png on the card, hence the number.
    EXPECT_STREQ(uploaded->GetPathName(), L"/mnt/sdcard/external_sd/wallpaper/beach_1.png");

    // Now the card is away and the phone storage is back. Its folder has no beach.png yet, so the
    // plain name is free again.
    phone_.Files().SetState(StorageKind::kSdCard, "removed");
    phone_.Files().SetState(StorageKind::kPhoneStorage, "mounted");
    ASSERT_TRUE(Files().RefreshStorage());
    ASSERT_TRUE(Wallpapers().UploadWallpaper(local.c_str(), &uploaded));
    EXPECT_STREQ(uploaded->GetPathName(), L"/mnt/sdcard/wallpaper/beach.png");

    ASSERT_TRUE(Wallpapers().ListAll());
    // With the card removed only the phone storage is listed: Autumn, Lake and the new picture.
    // The two uploads on the card do not show.
    ASSERT_EQ(Wallpapers().GetCount(), 3);
    EXPECT_STREQ(Wallpapers().GetAt(2)->GetPathName(), L"/mnt/sdcard/wallpaper/beach.png");
    EXPECT_EQ(Wallpapers().GetAt(2)->GetDataSize(), png.size());
}

// --- without the session -----------------------------------------------------------------

TEST_F(MediaSessionTest, WithoutTheSessionNothingIsSent) {
    // The lists are loaded while the session is open, because the calls below need objects that
    // really are in the caches.
    ASSERT_TRUE(Themes().ListAll());
    ASSERT_TRUE(Rings().ListAll());
    ASSERT_TRUE(Wallpapers().ListAll());
    vexa::CTheme* theme = Themes().GetAt(0);
    vexa::Ring* ring = Rings().GetAt(0);
    vexa::Wallpaper* wallpaper = Wallpapers().GetAt(0);
    session_->Close();
    const std::size_t sent = phone_.Requests().Count();
    // A marker that no call below may replace: without a connection these failures leave the last
    // error as it was.
    korSetLastError(12345);
    // The requests by object come before the lists, since a failed list empties the theme and
    // ring-tone caches and these pointers with them.
    EXPECT_EQ(Themes().DeleteTheme(theme), 0);
    EXPECT_FALSE(Rings().SetDefaultRing(ring));
    EXPECT_FALSE(Rings().DeleteRing(ring));
    EXPECT_FALSE(Wallpapers().SetWallpaper(wallpaper));
    EXPECT_FALSE(Wallpapers().DeleteWallpaper(wallpaper));
    // The wallpaper list keeps its cache without a connection; the others empty theirs.
    EXPECT_FALSE(Wallpapers().ListAll());
    // Here the wallpapers stay, whereas a list that fails on an open session empties them, as the
    // test with the unanswered requests shows.
    EXPECT_EQ(Wallpapers().GetCount(), 3);
    EXPECT_FALSE(Rings().ListAll());
    EXPECT_EQ(Rings().GetCount(), 0);
    EXPECT_FALSE(Themes().ListAll());
    EXPECT_EQ(Themes().GetCount(), 0);
    EXPECT_EQ(korGetLastError(), 12345);
    // Eight calls failed and none of them reached the phone.
    EXPECT_EQ(phone_.Requests().Count(), sent);
}

}  // namespace
