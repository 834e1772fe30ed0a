// The model's pure rules, on small trees built without a phone: display texts, new and copy
// names, and the move check.
#include <gtest/gtest.h>

#include <memory>

#include "app/files/tests/files_fixture.h"

namespace {

using files_test::AddNode;

// Checks rules that need only nodes in memory: how a node shows its size, type and attributes,
// which names are free, how paths are composed and which moves are allowed. AddNode builds each
// tree, and a unique_ptr holds its root while the tests keep plain pointers to the children. SetUp
// connects the program's string table first, because the expected words come from there.
class FsRulesTest : public ::testing::Test {
  protected:
    void SetUp() override { files_test::UseProgramTexts(); }
};

TEST_F(FsRulesTest, DisplayTexts) {
    struct Case {
        const wchar_t* name;
        std::uint32_t attributes;
        std::uint32_t size;
        const wchar_t* sizeText;
        const wchar_t* typeText;
        const wchar_t* attributeText;
    };
    // Sizes are rounded to the nearest 1000 bytes, but a file that is not empty shows at least
    // 1KB: 10 gives 1, 1499 gives 1, 1500 gives 2. The type is the upper-case extension plus a
    // fixed word; without a dot there is none, and after a final dot only the word remains.
    // Attribute letters have a fixed order that is not the bit order: 0x2F shows H before R.
    const Case cases[] = {
        {L"empty.txt", 0x20, 0, L"0KB", L"TXT文件", L"A"},
        {L"small.txt", 0x20, 999, L"1KB", L"TXT文件", L"A"},
        {L"a.bin", 0x20, 1499, L"1KB", L"BIN文件", L"A"},
        {L"b.bin", 0x20, 1500, L"2KB", L"BIN文件", L"A"},
        {L"photo.jpeg", 0x20, 1234567, L"1,235KB", L"JPEG文件", L"A"},
        {L"huge.iso", 0x20, 4294967295u, L"4,294,967KB", L"ISO文件", L"A"},
        {L"README", 0x21, 10, L"1KB", L"", L"R,A"},
        {L"ends.", 0x20, 10, L"1KB", L"文件", L"A"},
        {L"Photos", 0x10, 0, L"", L"文件夹", L""},
        {L"odd", 0x12, 0, L"0KB" /* not exactly a folder */, L"", L"H"},
        {L"all.x", 0x2F, 0, L"0KB", L"X文件", L"H,R,S,V,A"},
        {L"/sdcard", 0, 0, L"", L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vexa::text::WideToUtf8(c.name));
        std::unique_ptr<FsItem> item(AddNode(nullptr, c.name, c.attributes, c.size));
        EXPECT_EQ(item->GetSizeText(), c.sizeText);
        EXPECT_EQ(item->GetTypeText(), c.typeText);
        EXPECT_EQ(item->GetAttributeText(), c.attributeText);
    }
}

TEST_F(FsRulesTest, NewFolderAndCopyNames) {
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", 0x10));
    EXPECT_EQ(root->NewFolderName(), L"NewFolder0");
    AddNode(root.get(), L"NewFolder0", 0x10);
    AddNode(root.get(), L"NewFolder1", 0x10);
    // The lowest free number is taken: 0 and 1 are in use, so 2 follows.
    EXPECT_EQ(root->NewFolderName(), L"NewFolder2");

    std::unique_ptr<FsItem> other(AddNode(nullptr, L"/sdcard", 0x10));
    AddNode(other.get(), L"NewFolder0", 0x20);  // a file does not block the name
    AddNode(other.get(), L"newfolder0", 0x10);  // nor does another letter case
    EXPECT_EQ(other->NewFolderName(), L"NewFolder0");
    std::unique_ptr<FsItem> file(AddNode(nullptr, L"a.txt", 0x20));
    // A file cannot hold a new folder, and the answer is an empty name.
    EXPECT_EQ(file->NewFolderName(), L"");

    FsModel model;
    // Numbering starts at 1, and the number is added even though the folder holds no a.txt.
    EXPECT_EQ(model.MakeCopyName(L"a.txt", root.get()), L"复件1_a.txt");
    AddNode(root.get(), L"复件1_A.TXT", 0x20);
    // Unlike new folder names, copy names are compared without regard to case and a file does
    // block them, so A.TXT uses up number 1.
    EXPECT_EQ(model.MakeCopyName(L"a.txt", root.get()), L"复件2_a.txt");
}

TEST_F(FsRulesTest, PathsAndParts) {
    std::unique_ptr<FsItem> root(AddNode(nullptr, L"/sdcard", 0x10));
    FsItem* a = AddNode(root.get(), L"a", 0x10);
    FsItem* file = AddNode(a, L"x.txt", 0x20);
    EXPECT_EQ(file->GetPath(), L"/sdcard/a/x.txt");
    EXPECT_EQ(file->GetPathWithNewName(L"y.txt"), L"/sdcard/a/y.txt");
    // A root has no parent part to keep, so the new name is ignored and its own path comes back.
    EXPECT_EQ(root->GetPathWithNewName(L"z"), L"/sdcard");
    EXPECT_TRUE(file->IsSameOrInside(*a));
    EXPECT_FALSE(a->IsSameOrInside(*file));
    EXPECT_EQ(TextAfterLast(L'/', L"/sdcard/a"), L"a");
    // A separator at index 0 counts as none, so /a gives the same empty result as a.
    EXPECT_EQ(TextAfterLast(L'/', L"/a"), L"");
    EXPECT_EQ(TextAfterLast(L'/', L"a"), L"");
    EXPECT_EQ(PathUpToLastSlash(L"/sdcard/a"), L"/sdcard/");
    EXPECT_EQ(PathUpToLastSlash(L"/a"), L"");
}

TEST_F(FsRulesTest, MoveSelectionChecks) {
    std::unique_ptr<FsItem> phone(AddNode(nullptr, L"/sdcard", 0x10));
    // The card's path also begins with /sdcard, so the path text alone would not tell the two
    // storages apart.
    phone->isPhoneStorageRoot = true;
    std::unique_ptr<FsItem> card(AddNode(nullptr, L"/sdcard/external_sd", 0x10));
    FsItem* a = AddNode(phone.get(), L"a", 0x10);
    FsItem* b = AddNode(a, L"b", 0x10);
    // The path /sdcard/ab begins with /sdcard/a without lying inside it, which catches a check
    // that compares bare prefixes.
    FsItem* ab = AddNode(phone.get(), L"ab", 0x10);
    FsItem* fileInA = AddNode(a, L"f.txt", 0x20);
    FsItem* cardFolder = AddNode(card.get(), L"Music", 0x10);
    FsItem* upperA = AddNode(phone.get(), L"A2", 0x10);

    struct Case {
        std::vector<FsItem*> selection;
        FsItem* target;
        const wchar_t* message;  // empty: allowed
    };
    const Case cases[] = {
        {{nullptr}, ab, L"源文件不存在！"},
        {{a}, b, L"不能剪贴到自身文件夹或子文件夹中！"},
        {{a}, a, L"不能剪贴到自身文件夹或子文件夹中！"},
        {{a}, ab, L""},
        {{fileInA}, a, L"无法移动，源文件与目标文件重名"},
        {{fileInA}, cardFolder, L"不同存储之间不能移动文件。"},
        {{fileInA}, ab, L""},
        {{a, b}, upperA, L"文件互相包含，无法进行剪贴操作！"},
        {{b, fileInA}, ab, L""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        std::wstring message;
        const bool allowed = CheckMoveSelection(cases[i].selection, cases[i].target, message);
        // The answer and the text must agree: a move is allowed exactly when no message is given.
        EXPECT_EQ(allowed, std::wstring(cases[i].message).empty());
        EXPECT_EQ(message, cases[i].message);
    }
}

}  // namespace
