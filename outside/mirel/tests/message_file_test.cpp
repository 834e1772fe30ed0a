// The message object through the library's exported interface: saving and loading files, the
// files of loaded pictures and sounds, slides and their flags.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "outside/mirel/mirel.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

namespace fs = std::filesystem;
using vexa::test::TempFolders;
using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf8;

// Messages come from the library and must go back to it, so the smart pointer calls its free
// function and not delete. Resetting the pointer is also how tests end a message's life early.
struct MessageFree {
    void operator()(MediaMsg* message) const { MMS_FreeMediaMsg(message); }
};
using Message = std::unique_ptr<MediaMsg, MessageFree>;

Message NewMessage() {
    return Message(MMS_NewMediaMsg());
}

// A file that a slide shows, by name and content.
struct MediaFile {
    // An empty name means that the slide has no such file.
    std::string name;
    std::string bytes;
};

struct SlideCase {
    std::int32_t duration = 5000;
    std::wstring text;
    MediaFile picture;
    MediaFile sound;
    // Build applies a region only together with its text or picture, so a case must not set one
    // without the other or the comparison fails.
    std::string textRegion;
    std::string pictureRegion;
};

struct MessageCase {
    std::string name;
    std::wstring subject;
    std::wstring from;
    std::wstring to;
    std::int64_t date = 0;
    std::vector<SlideCase> slides;
};

// Shows the case's name in test output, not its fields.
void PrintTo(const MessageCase& message, std::ostream* out) {
    *out << message.name;
}

// Only the first bytes mark the type; the rest is filler. The lengths are given because a literal
// would otherwise end at its first NUL, a risk as soon as one is added.
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, '\x5A');
// The 100 zero bytes would be lost in code that treats file contents as C strings.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + std::string(100, '\0');
const std::string kMidi = "MThd" + std::string(20, '\x01');
const std::string kAmr = "#!AMR\n" + std::string(50, '\x3C');

// Other tests pick cases by position: 0 is the plain text, 1 the picture, 2 the sound and 3 the
// four slides. New cases belong after these.
std::vector<MessageCase> RoundTripCases() {
    // Each case is compared field by field after loading, so the values have to survive exactly:
    // the "\r\n" in the text, the emoji beyond 16 bits, the space after ";" in the address list,
    // durations from 0 to INT32_MAX and a file name outside ASCII.
    return {
        {"TextOnly",
         L"Hello",
         L"",
         L"13800138000",
         1700000000,
         {{5000, L"Meet at five.\r\nBring tea.", {}, {}, "", ""}}},
        {"ImageAndText",
         L"Photo",
         L"",
         L"13800138000",
         1700000100,
         {{5000, L"Look at this", {"photo.jpg", kJpeg}, {}, "", ""}}},
        {"Audio",
         L"Song",
         L"",
         L"13800138000",
         1700000200,
         {{8000, L"", {}, {"tune.mid", kMidi}, "", ""}}},
        {"SeveralSlides",
         L"Trip",
         L"",
         L"13800138000;13900139000",
         1700000300,
         {{3000, L"Day one", {"beach.jpg", kJpeg}, {"waves.amr", kAmr}, "", ""},
          {4000, L"Day two", {"hill.png", kPng}, {}, "Bottom", "Top"},
          {5000, L"", {"beach.jpg", kJpeg}, {"tune.mid", kMidi}, "", ""},
          {6000, L"The end", {}, {}, "Caption", ""}}},
        {"ChineseText",
         L"周末聚会",
         L"+8613900139000",
         L"10086",
         1700000400,
         {{5000, L"明天见！带上🎉和茶。", {"照片.jpg", kJpeg}, {}, "", ""}}},
        {"EmptySubject", L"", L"", L"", 0, {{5000, L"No subject, no recipient", {}, {}, "", ""}}},
        {"NoSlides", L"Empty", L"", L"10086", 1700000500, {}},
        {"Durations",
         L"Times",
         L"",
         L"10086",
         1700000600,
         {{0, L"zero", {}, {}, "", ""},
          {1, L"one", {}, {}, "", ""},
          {1200, L"short", {}, {}, "", ""},
          {60000, L"minute", {}, {}, "", ""},
          {INT32_MAX, L"longest", {}, {}, "", ""}}},
        {"Addresses",
         L"To many",
         L"someone@example.com",
         L"10086;a@example.com; 10010",
         1,
         {{5000, L"hi", {}, {}, "", ""}}},
    };
}

// Keeps the files written by loading in a folder of their own, apart from the saved messages and
// the source media, so that a test can count them.
class MessageFileTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        temp_ = folders_.root() + "/temp";
        fs::create_directories(temp_);
        // Has to happen before a load, which puts the files of pictures and sounds below this
        // folder.
        setenv("TEMP", temp_.c_str(), 1);
    }
    // The environment belongs to the whole process; a later test would otherwise still be sent to
    // this test's folder.
    void TearDown() override { unsetenv("TEMP"); }

    // One name gives one path, so two slides that use beach.jpg refer to the same file.
    std::wstring WriteMedia(const MediaFile& file) {
        return Utf8ToWide(folders_.WriteFile("media/" + file.name, file.bytes));
    }

    Message Build(const MessageCase& wanted) {
        Message message = NewMessage();
        message->SetSubject(wanted.subject.c_str());
        message->SetFrom(wanted.from.c_str());
        message->SetTo(wanted.to.c_str());
        message->SetDate(wanted.date);
        for (const SlideCase& slideCase : wanted.slides) {
            // The slide is handed to the message below and is not freed here.
            MmsSlide* slide = MMS_NewSlide();
            slide->duration = slideCase.duration;
            // Without text the kind stays at its initial value, which the round trip expects to be
            // 0.
            if (!slideCase.text.empty()) {
                slide->text = slideCase.text;
                slide->textKind = MMS_SLIDE_TEXT;
                slide->textRegion = slideCase.textRegion;
            }
            // Only the path is set. The picture's bytes are left for saving to read.
            if (!slideCase.picture.name.empty()) {
                slide->picturePath = WriteMedia(slideCase.picture);
                slide->pictureRegion = slideCase.pictureRegion;
            }
            if (!slideCase.sound.name.empty()) {
                slide->soundPath = WriteMedia(slideCase.sound);
                slide->soundKind = MMS_SLIDE_SOUND;
            }
            message->AddSlide(slide);
        }
        return message;
    }

    std::wstring FilePath(const std::string& name) const {
        return Utf8ToWide(folders_.root() + "/" + name);
    }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failure
    // the caller still gets a message, though an empty one. The default name is overwritten by
    // each call, and some tests read message.mms again later.
    Message SaveAndLoad(MediaMsg& message, const std::string& name = "message.mms") {
        EXPECT_TRUE(message.SaveToFile(FilePath(name).c_str()));
        Message loaded = NewMessage();
        EXPECT_TRUE(loaded->LoadFromFile(FilePath(name).c_str()));
        return loaded;
    }

    // The entries of the TEMP folder.
    std::vector<fs::path> TempEntries() const {
        std::vector<fs::path> entries;
        // Lists folders as well as files, so an empty folder left behind is noticed too.
        for (const auto& entry : fs::recursive_directory_iterator(temp_)) {
            entries.push_back(entry.path());
        }
        return entries;
    }

    std::string temp_;
};

class RoundTripTest : public MessageFileTest, public testing::WithParamInterface<MessageCase> {};

// Compares the loaded message with the case, not with the original object, so an error in the
// setters can't hide on both sides.
TEST_P(RoundTripTest, LoadsBackWhatWasSaved) {
    const MessageCase& wanted = GetParam();
    Message original = Build(wanted);
    Message loaded = SaveAndLoad(*original);
    ASSERT_TRUE(loaded);

    EXPECT_EQ(std::wstring(loaded->GetSubject()), wanted.subject);
    EXPECT_EQ(std::wstring(loaded->GetFrom()), wanted.from);
    EXPECT_EQ(std::wstring(loaded->GetTo()), wanted.to);
    EXPECT_EQ(loaded->GetDate(), wanted.date);
    ASSERT_EQ(loaded->GetSlideCount(), static_cast<int>(wanted.slides.size()));
    for (std::size_t i = 0; i < wanted.slides.size(); ++i) {
        // Adds the slide's index to each failure message in this round of the loop.
        SCOPED_TRACE("slide " + std::to_string(i));
        const SlideCase& expected = wanted.slides[i];
        const MmsSlide* slide = loaded->GetSlide(static_cast<int>(i));
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->duration, expected.duration);
        EXPECT_EQ(slide->text, expected.text);
        EXPECT_EQ(slide->textKind, expected.text.empty() ? 0 : MMS_SLIDE_TEXT);
        EXPECT_EQ(slide->textRegion, expected.textRegion);
        // Collects the flags this slide should have; the picture and sound branches add theirs
        // before the comparison at the end of the loop.
        int flags = expected.text.empty() ? 0 : MMS_SLIDE_TEXT;
        if (expected.picture.name.empty()) {
            EXPECT_TRUE(slide->picturePath.empty());
        } else {
            flags |= MMS_SLIDE_PICTURE;
            // The loaded path leads to a new file, not to the source, yet keeps the source's file
            // name.
            const std::string path = WideToUtf8(slide->picturePath);
            EXPECT_EQ(TempFolders::ReadFile(path), expected.picture.bytes);
            EXPECT_EQ(fs::path(path).filename().string(), expected.picture.name);
            EXPECT_EQ(slide->pictureRegion, expected.pictureRegion);
            // Loading fills the picture cache at once, without a save in between.
            ASSERT_TRUE(slide->picture);
            EXPECT_EQ(slide->picture->bytes, expected.picture.bytes);
        }
        if (expected.sound.name.empty()) {
            EXPECT_TRUE(slide->soundPath.empty());
            EXPECT_EQ(slide->soundKind, 0);
        } else {
            flags |= MMS_SLIDE_SOUND;
            const std::string path = WideToUtf8(slide->soundPath);
            EXPECT_EQ(TempFolders::ReadFile(path), expected.sound.bytes);
            EXPECT_EQ(fs::path(path).filename().string(), expected.sound.name);
            EXPECT_EQ(slide->soundKind, MMS_SLIDE_SOUND);
        }
        EXPECT_EQ(MMS_GetSlideFlags(slide), flags);
    }

    // Saving the loaded message again gives the very same bytes.
    ASSERT_TRUE(loaded->SaveToFile(FilePath("again.mms").c_str()));
    // This can hold only while nothing that differs between the two saves, such as the current
    // time or a temporary path, goes into the file.
    EXPECT_EQ(TempFolders::ReadFile(folders_.root() + "/again.mms"),
              TempFolders::ReadFile(folders_.root() + "/message.mms"));
}

INSTANTIATE_TEST_SUITE_P(Messages, RoundTripTest, testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return info.param.name; });

// One part in the message becomes one file on disk, however many slides show it. The slides have
// the indexes 0 and 2 here.
TEST_F(MessageFileTest, SlidesShowingOneFileShareItsLoadedPicture) {
    Message original = Build(RoundTripCases()[3]);  // slides 1 and 3 show beach.jpg
    Message loaded = SaveAndLoad(*original);
    ASSERT_EQ(loaded->GetSlideCount(), 4);
    EXPECT_EQ(loaded->GetSlide(0)->picturePath, loaded->GetSlide(2)->picturePath);
    EXPECT_EQ(loaded->GetSlide(0)->picture, loaded->GetSlide(2)->picture);
    EXPECT_NE(loaded->GetSlide(0)->picturePath, loaded->GetSlide(1)->picturePath);
}

TEST_F(MessageFileTest, LoadedFilesArePrivateAndGoWithTheMessage) {
    Message original = Build(RoundTripCases()[3]);
    Message loaded = SaveAndLoad(*original);
    const std::vector<fs::path> entries = TempEntries();
    // The four are beach.jpg, waves.amr, hill.png and tune.mid.
    ASSERT_EQ(entries.size(), 5u);  // one folder, four files (beach.jpg only once)
    for (const fs::path& entry : entries) {
        struct stat status {};
        // Looks at the entry itself, not at what a link points to, so a symbolic link would fail
        // the check for a regular file.
        ASSERT_EQ(lstat(entry.c_str(), &status), 0);
        if (S_ISDIR(status.st_mode)) {
            // Owner only: the folder needs the execute bit to be entered, the files do not.
            EXPECT_EQ(status.st_mode & 0777, 0700u) << entry;
        } else {
            EXPECT_TRUE(S_ISREG(status.st_mode)) << entry;
            EXPECT_EQ(status.st_mode & 0777, 0600u) << entry;
        }
    }
    // Freeing the message removes the folder along with its files. The original lives on, since
    // its slides point to the media folder.
    loaded.reset();
    EXPECT_TRUE(TempEntries().empty());
}

// With TEMP unset the library must pick another place, so TempEntries can't be used and the path
// of the picture is examined instead.
TEST_F(MessageFileTest, TemporaryFilesGoToTmpdirWithoutTemp) {
    unsetenv("TEMP");
    Message original = Build(RoundTripCases()[1]);
    Message loaded = SaveAndLoad(*original);
    const fs::path picture = WideToUtf8(loaded->GetSlide(0)->picturePath);
    // The layout is root, one folder for the load, then the picture, so two steps up lead to the
    // root.
    EXPECT_EQ(picture.parent_path().parent_path(), fs::path(folders_.root()));
    loaded.reset();
    EXPECT_FALSE(fs::exists(picture.parent_path()));
}

TEST_F(MessageFileTest, ALaterLoadReplacesTheFilesOfTheEarlierOne) {
    Message first = Build(RoundTripCases()[1]);
    Message second = Build(RoundTripCases()[2]);
    ASSERT_TRUE(first->SaveToFile(FilePath("first.mms").c_str()));
    ASSERT_TRUE(second->SaveToFile(FilePath("second.mms").c_str()));

    Message loaded = NewMessage();
    ASSERT_TRUE(loaded->LoadFromFile(FilePath("first.mms").c_str()));
    // A copy is needed: the second load replaces the slide that holds the path.
    const std::string firstPicture = WideToUtf8(loaded->GetSlide(0)->picturePath);
    ASSERT_TRUE(loaded->LoadFromFile(FilePath("second.mms").c_str()));
    // The old file goes when the second load succeeds, not only when the message is freed.
    EXPECT_FALSE(fs::exists(firstPicture));
    ASSERT_EQ(loaded->GetSlideCount(), 1);
    EXPECT_EQ(TempFolders::ReadFile(WideToUtf8(loaded->GetSlide(0)->soundPath)), kMidi);
}

// Loading must finish everything that can fail before it touches the current contents. The last
// checks cover the subject, the slide and the file on disk.
TEST_F(MessageFileTest, AFailedLoadLeavesTheMessageAsItWas) {
    Message original = Build(RoundTripCases()[1]);
    Message loaded = SaveAndLoad(*original);
    const std::wstring picture = loaded->GetSlide(0)->picturePath;

    // Starts like a message but stops inside the transaction id, before its closing NUL.
    folders_.WriteFile("damaged.mms", "\x8C\x80\x98T1");
    // Damaged bytes, no file at all, and a folder in place of a file.
    const std::vector<std::wstring> refused = {FilePath("damaged.mms"), FilePath("missing.mms"),
                                               Utf8ToWide(folders_.root())};
    for (const std::wstring& path : refused) {
        EXPECT_FALSE(loaded->LoadFromFile(path.c_str())) << WideToUtf8(path);
    }
    EXPECT_FALSE(loaded->LoadFromFile(nullptr));

    // A message whose files cannot be written is refused as well.
    setenv("TEMP", (folders_.root() + "/no-such-folder").c_str(), 1);
    // The file itself is good, as it was loaded above. The failure comes after decoding, when the
    // picture has nowhere to go, which is the latest point at which the old contents could be
    // lost.
    EXPECT_FALSE(loaded->LoadFromFile(FilePath("message.mms").c_str()));

    EXPECT_STREQ(loaded->GetSubject(), L"Photo");
    ASSERT_EQ(loaded->GetSlideCount(), 1);
    EXPECT_EQ(loaded->GetSlide(0)->picturePath, picture);
    EXPECT_EQ(TempFolders::ReadFile(WideToUtf8(picture)), kJpeg);
}

TEST_F(MessageFileTest, SavingFailsWhenSomethingCannotBeWritten) {
    const MessageCase wanted = RoundTripCases()[3];
    // A plain function pointer is enough because the lambdas capture nothing.
    struct Breakage {
        std::string what;
        void (*apply)(MediaMsg&);
    };
    // The slide numbers fit case 3: slide 1 shows hill.png and slide 0 plays waves.amr. "/" exists
    // but can't be read as a file, unlike the missing paths.
    const std::vector<Breakage> breakages = {
        {"missing picture", [](MediaMsg& m) { m.GetSlide(1)->picturePath = L"/no/such/hill.png"; }},
        {"missing sound", [](MediaMsg& m) { m.GetSlide(0)->soundPath = L"/no/such/waves.amr"; }},
        {"picture is a folder", [](MediaMsg& m) { m.GetSlide(1)->picturePath = L"/"; }},
        {"negative duration", [](MediaMsg& m) { m.GetSlide(2)->duration = -1; }},
        {"negative date", [](MediaMsg& m) { m.SetDate(-5); }},
    };
    for (const Breakage& breakage : breakages) {
        SCOPED_TRACE(breakage.what);
        // Built afresh each time, so one breakage can't be the cause of the next failure.
        Message message = Build(wanted);
        breakage.apply(*message);
        EXPECT_FALSE(message->SaveToFile(FilePath("broken.mms").c_str()));
    }
    // An undamaged message, so the failures below come from the destination alone.
    Message message = Build(wanted);
    EXPECT_FALSE(message->SaveToFile(FilePath("no-such-folder/x.mms").c_str()));
    EXPECT_FALSE(message->SaveToFile(nullptr));
}

TEST_F(MessageFileTest, SavedFileIsPrivateAndReplacesAnOldOne) {
    // Far longer than the message, so that old bytes left after the new end would show in the
    // comparison.
    folders_.WriteFile("old.mms", std::string(100000, 'x'));
    chmod((folders_.root() + "/old.mms").c_str(), 0600);
    Message message = Build(RoundTripCases()[0]);
    ASSERT_TRUE(message->SaveToFile(FilePath("old.mms").c_str()));
    ASSERT_TRUE(message->SaveToFile(FilePath("new.mms").c_str()));
    EXPECT_EQ(TempFolders::ReadFile(folders_.root() + "/old.mms"),
              TempFolders::ReadFile(folders_.root() + "/new.mms"));
    struct stat status {};
    // Checks new.mms because saving created it; old.mms got its mode from the chmod above. With a
    // common umask of 022 an ordinary new file would have 0644.
    ASSERT_EQ(stat((folders_.root() + "/new.mms").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(MessageFileTest, PictureCacheServesItsPathAndIsRebuiltWhenDropped) {
    const std::wstring first = WriteMedia({"first.png", kPng});
    const std::wstring second = WriteMedia({"second.jpg", kJpeg});
    Message message = NewMessage();
    MmsSlide* slide = MMS_NewSlide();
    slide->picturePath = first;
    // The message keeps this very pointer, so later changes through slide affect what is saved.
    message->AddSlide(slide);
    // Reads the file within the same expression, because the loaded message and its files are gone
    // at the end of it.
    const auto savedPicture = [&] {
        return TempFolders::ReadFile(WideToUtf8(SaveAndLoad(*message)->GetSlide(0)->picturePath));
    };

    EXPECT_EQ(savedPicture(), kPng);
    // Saving has filled the cache as a side effect; the test set only the path.
    ASSERT_TRUE(slide->picture);
    EXPECT_EQ(slide->picture->contentType, "image/png");

    // The file changes: the cached picture is what is saved until the cache is dropped.
    folders_.WriteFile("media/first.png", kJpeg);
    EXPECT_EQ(savedPicture(), kPng);
    // With no cache the next save reads the file again and finds the JPEG bytes.
    slide->picture.reset();
    EXPECT_EQ(savedPicture(), kJpeg);

    // A cache made for another path is never used.
    slide->picturePath = second;
    // The cache holds the JPEG bytes at this point, and second.jpg held the same ones. Without
    // this change a wrongly used cache would give an equal result.
    folders_.WriteFile("media/second.jpg", kPng);
    EXPECT_EQ(savedPicture(), kPng);
    // The cache records the path it was made for, which is how a change of path is noticed.
    EXPECT_EQ(slide->picture->path, second);
}

TEST_F(MessageFileTest, PictureTypeComesFromTheBytesNotTheName) {
    // A small PNG kept under a ".jpg" name stays a PNG.
    const std::wstring picture = WriteMedia({"stretch_0001.jpg", kPng});
    Message message = NewMessage();
    MmsSlide* slide = MMS_NewSlide();
    slide->picturePath = picture;
    message->AddSlide(slide);
    Message loaded = SaveAndLoad(*message);
    ASSERT_TRUE(loaded->GetSlide(0)->picture);
    // Were the type taken from the name, this would be image/jpeg. The name itself stays as it
    // was, ending included.
    EXPECT_EQ(loaded->GetSlide(0)->picture->contentType, "image/png");
    EXPECT_EQ(fs::path(WideToUtf8(loaded->GetSlide(0)->picturePath)).filename(),
              "stretch_0001.jpg");
}

TEST_F(MessageFileTest, SlidesAreAddedRemovedAndFound) {
    Message message = NewMessage();
    EXPECT_EQ(message->GetSlideCount(), 0);
    // A null slide is refused with -1, which can't be mistaken for an index.
    EXPECT_EQ(message->AddSlide(nullptr), -1);
    MmsSlide* slides[3];
    for (int i = 0; i < 3; ++i) {
        slides[i] = MMS_NewSlide();
        ASSERT_NE(slides[i], nullptr);
        EXPECT_EQ(slides[i]->duration, 5000);
        // The result is the index of the new slide.
        EXPECT_EQ(message->AddSlide(slides[i]), i);
    }
    // Below the range, one past the last of three slides, and the largest int.
    for (const int outside : {-1, 3, INT_MAX}) {
        EXPECT_EQ(message->GetSlide(outside), nullptr);
        EXPECT_FALSE(message->RemoveSlide(outside));
    }
    // The slides after the removed one move down: slides[2] goes from index 2 to 1. The pointer
    // slides[1] is not used after this.
    EXPECT_TRUE(message->RemoveSlide(1));
    ASSERT_EQ(message->GetSlideCount(), 2);
    EXPECT_EQ(message->GetSlide(0), slides[0]);
    EXPECT_EQ(message->GetSlide(1), slides[2]);
}

// The texts are set first, so null has to clear them and not merely be ignored.
TEST_F(MessageFileTest, HeaderTextsAcceptNullAsEmpty) {
    Message message = NewMessage();
    message->SetSubject(L"x");
    message->SetTo(L"y");
    message->SetFrom(L"z");
    message->SetSubject(nullptr);
    message->SetTo(nullptr);
    message->SetFrom(nullptr);
    EXPECT_STREQ(message->GetSubject(), L"");
    EXPECT_STREQ(message->GetTo(), L"");
    EXPECT_STREQ(message->GetFrom(), L"");
}

TEST(SlideFlags, TellWhatTheSlideHolds) {
    struct Case {
        std::wstring text;
        std::wstring picture;
        std::wstring sound;
        int flags;
    };
    const Case cases[] = {
        {L"", L"", L"", 0},
        {L"t", L"", L"", MMS_SLIDE_TEXT},
        {L"", L"/p.jpg", L"", MMS_SLIDE_PICTURE},
        {L"", L"", L"/s.mid", MMS_SLIDE_SOUND},
        {L"t", L"/p.jpg", L"/s.mid", MMS_SLIDE_TEXT | MMS_SLIDE_PICTURE | MMS_SLIDE_SOUND},
    };
    for (const Case& c : cases) {
        // Lives on the stack, outside a message: the flags depend on the slide alone. The kind
        // markers are not set, so the text and paths must decide.
        MmsSlide slide;
        slide.text = c.text;
        slide.picturePath = c.picture;
        slide.soundPath = c.sound;
        EXPECT_EQ(MMS_GetSlideFlags(&slide), c.flags);
    }
    // A sound removed by emptying its path no longer counts, whatever its kind marker says.
    MmsSlide removed;
    removed.soundKind = MMS_SLIDE_SOUND;
    removed.textKind = MMS_SLIDE_TEXT;
    EXPECT_EQ(MMS_GetSlideFlags(&removed), 0);
    // A null slide counts as one that holds nothing.
    EXPECT_EQ(MMS_GetSlideFlags(nullptr), 0);
}

// Shows the full order: start, create, free, stop. The message is freed before the library stops.
TEST(LibraryStart, InitAndDeInitAroundUse) {
    EXPECT_EQ(MMS_Init(), 1);
    MediaMsg* message = MMS_NewMediaMsg();
    ASSERT_NE(message, nullptr);
    MMS_FreeMediaMsg(message);
    // Freeing null is allowed and does nothing, as with delete.
    MMS_FreeMediaMsg(nullptr);
    MMS_DeInit();
}

}  // namespace
