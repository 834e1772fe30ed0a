// What reading costs and which files it takes: values, photos and contacts beyond what a phone
// holds are refused and named, a 200 MB note costs no more memory than a short one, and
// files of other programs (UTF-16, a ^Z or NUL after the last card) are read.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "outside/brisk/brisk.h"
#include "platform/base/text_convert.h"
#include "testsupport/child_peak_memory.h"
#include "testsupport/temp_folders.h"

namespace {

std::string U8(const wchar_t* text) {
    return vexa::text::WideToUtf8(text);
}

// Makes a UTF-16 file with its byte-order mark. The converter yields little-endian bytes, so
// big-endian is made by swapping the two bytes of each unit. The mark is put in front after the
// swap, already in its final byte order.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string units = vexa::text::WideToUtf16Le(vexa::text::Utf8ToWide(utf8));
    if (bigEndian) {
        for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
            std::swap(units[i], units[i + 1]);
        }
    }
    return (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) + units;
}

class VCardLimitsTest : public vexa::test::TempFoldersTest {
  protected:
    // Goes through a real file, because Load takes a path. The result is handed out, not checked,
    // so a test that wants it must pass `loaded`.
    std::unique_ptr<VCardList> Load(const std::string& bytes, bool* loaded = nullptr) {
        auto list = std::make_unique<VCardList>();
        const bool ok =
            list->Load(vexa::text::Utf8ToWide(folders_.WriteFile("in.vcf", bytes)).c_str());
        if (loaded) {
            *loaded = ok;
        }
        return list;
    }
};

const std::string kTwoCards =
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:张三\r\nTEL:138\r\nEND:VCARD\r\n"
    "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nNOTE:line one\\nline two\r\nEND:VCARD\r\n";

TEST_F(VCardLimitsTest, FilesOfOtherProgramsAreRead) {
    // The NUL is added as std::string(1, '\0') because a "\0" literal would append nothing. In the
    // last case ^Z is converted with the text and so becomes a two-byte unit.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"^Z after the last card", kTwoCards + "\x1A"},
        {"NUL after the last card", kTwoCards + std::string(1, '\0')},
        {"^Z on a line of its own", kTwoCards + "\x1A\r\n"},
        {"UTF-16LE with its mark", Utf16(kTwoCards, false)},
        {"UTF-16BE with its mark", Utf16(kTwoCards, true)},
        {"UTF-16LE ending in ^Z", Utf16(kTwoCards + "\x1A", false)},
    };
    for (const Case& c : cases) {
        bool loaded = false;
        auto list = Load(c.bytes, &loaded);
        EXPECT_TRUE(loaded) << c.name;
        // Stops the test on a wrong count, since GetAt gives null outside the list and the next
        // lines use its result directly.
        ASSERT_EQ(list->GetCount(), 2) << c.name;
        EXPECT_EQ(U8(list->GetAt(0)->GetFormattedName()->GetValue()), "张三") << c.name;
        EXPECT_EQ(U8(list->GetAt(1)->GetAt(vcard_note, 0)->GetValue()), "line one\nline two")
            << c.name;
    }
}

TEST_F(VCardLimitsTest, UTF16PiecesNeverSplitACharacter) {
    // Characters outside the basic plane (surrogate pairs) across every piece boundary.
    std::string note;
    // Each repeat is three UTF-16 units, a surrogate pair and one "a", so cuts at successive
    // multiples of a power of two fall at different points of the repeat, some of them inside a
    // pair. The note ends at 49,155 UTF-8 bytes, below kVCardMaxValueBytes, so it is not refused
    // for its length.
    while (note.size() < 3 * 16 * 1024) {
        note += "😀a";
    }
    const std::string card = "BEGIN:VCARD\r\nFN:x\r\nNOTE:" + note + "\r\nEND:VCARD\r\n";
    for (bool bigEndian : {false, true}) {
        auto list = Load(Utf16(card, bigEndian));
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(U8(list->GetAt(0)->GetAt(vcard_note, 0)->GetValue()), note);
    }
}

TEST_F(VCardLimitsTest, ValuesPhotosAndEntriesBeyondTheLimitsAreRefusedAndNamed) {
    // One byte over the limit, the smallest note that must be refused.
    const std::string longNote(kVCardMaxValueBytes + 1, 'n');
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nNOTE:" + longNote +
                       "\r\nTEL:1\r\nPHOTO;ENCODING=b:";
    // Base64 turns four characters into three bytes. The limit of 16,777,216 divided by 3 gives
    // 5,592,405, plus one is 5,592,406 groups, or 16,777,218 bytes, two over the limit. Whole
    // groups keep the encoding valid, so the photo is refused for its size and not taken as
    // damage.
    const std::string bigPhoto((kVCardMaxPhotoBytes / 3 + 1) * 4, 'A');
    card += bigPhoto + "\r\n";
    // 2,003 lines, of which 1,998 fit beside FN and TEL. The refused note and photo take no place
    // in the entry count.
    for (int i = 0; i < kVCardMaxEntries + 3; ++i) {
        card += "EMAIL:a" + std::to_string(i) + "@example.org\r\n";
    }
    card += "END:VCARD\r\n";
    bool loaded = false;
    auto list = Load(card + kTwoCards, &loaded);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(list->GetCount(), 3) << "the rest of the card and the file are read on";
    VCardContact* ann = list->GetAt(0);
    EXPECT_EQ(U8(ann->GetFormattedName()->GetValue()), "Ann");
    EXPECT_EQ(ann->GetCount(vcard_note), 0);
    EXPECT_EQ(ann->GetCount(vcard_tel), 1);
    // GetPhoto makes an entry when there is none, so a refused photo shows as an entry that is not
    // present, not as null.
    EXPECT_FALSE(ann->GetPhoto()->IsPresent());
    // Of the 2,000 entries FN and TEL take two.
    EXPECT_EQ(ann->GetCount(vcard_email), kVCardMaxEntries - 2);
    // The note, the photo and the five EMAIL lines that did not fit, in file order.
    ASSERT_EQ(ann->Refusals().size(), 2u + 5u);
    EXPECT_EQ(ann->Refusals()[0].name, "NOTE");
    // A refusal keeps the first 120 characters of the value, enough to recognise it.
    EXPECT_EQ(ann->Refusals()[0].start, std::wstring(120, L'n'));
    EXPECT_EQ(ann->Refusals()[1].name, "PHOTO");
    EXPECT_EQ(ann->Refusals()[2].name, "EMAIL");
}

TEST_F(VCardLimitsTest, ContactsBeyondTheListLimitAreCountedNotKept) {
    std::string cards;
    for (int i = 0; i < 5; ++i) {
        cards += "BEGIN:VCARD\r\nFN:c" + std::to_string(i) + "\r\nEND:VCARD\r\n";
    }
    auto list = std::make_unique<VCardList>();
    list->SetContactLimit(3);
    // Contacts left out for the limit are not damage, so the load still succeeds. The limit of 3
    // stays set for the second load, where both cards fit.
    ASSERT_TRUE(list->LoadText(cards));
    EXPECT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->RefusedContacts(), 2);
    ASSERT_TRUE(list->LoadText(kTwoCards));
    EXPECT_EQ(list->RefusedContacts(), 0) << "a load starts its count afresh";
}

TEST_F(VCardLimitsTest, AHugeNoteCostsNoMoreMemoryThanTheCap) {
    // A 200 MB note between two ordinary cards, written in pieces.
    const std::string path = folders_.root() + "/huge.vcf";
    {
        // The file is closed at the end of this block, which flushes it before the child process
        // reads it.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                             std::fclose);
        ASSERT_TRUE(file);
        const std::string head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Huge\r\nNOTE:";
        std::fwrite(head.data(), 1, head.size(), file.get());
        const std::string piece(1 << 20, 'x');
        // Writing the same 1 MiB piece 200 times keeps the note out of this process's memory too.
        // Each write is checked, as a full disk would otherwise leave a shorter note and a
        // meaningless result.
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(std::fwrite(piece.data(), 1, piece.size(), file.get()), piece.size());
        }
        const std::string tail = "\r\nTEL:1\r\nEND:VCARD\r\n" + kTwoCards;
        std::fwrite(tail.data(), 1, tail.size(), file.get());
    }
    // The baseline taken off below, so that the 32 MiB bound applies to what the load adds and not
    // to the process itself.
    const long empty = vexa::test::EmptyChildPeakKib();
    const vexa::test::ChildRun run = vexa::test::RunInChild([&] {
        VCardList list;
        const bool loaded = list.Load(vexa::text::Utf8ToWide(path).c_str());
        // The three contacts are the huge one and the two of kTwoCards. The count is tested first
        // because && then keeps GetAt(0) from being used on an empty list. The TEL after the note
        // shows that reading goes on within the same card.
        const bool refused = list.GetCount() == 3 && list.GetAt(0)->Refusals().size() == 1 &&
                             list.GetAt(0)->GetCount(vcard_tel) == 1;
        return loaded && refused ? 0 : 1;
    });
    EXPECT_EQ(run.status, 0);
    // The cap keeps 64 KiB of the note; reading may cost a few MiB besides, never the note.
    EXPECT_LT(run.peakKib - empty, 32 * 1024 + vexa::test::kSanitizerAllowanceKib)
        << "peak " << run.peakKib << " KiB, empty child " << empty << " KiB";
}

}  // namespace
