// The pure pieces of the direct install: the install options chosen from the storage
// figures, the scanner of the package manager's output, and the storage replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apktool/core/install_command.h"
#include "apktool/core/install_output_scanner.h"
#include "apktool/core/storage_query.h"
#include "common/package_stream.h"

namespace {

StorageState Storage(const wchar_t* state, std::uint64_t total, std::uint64_t free) {
    StorageState storage;
    storage.state = state;
    storage.totalBytes = total;
    storage.freeBytes = free;
    return storage;
}

TEST(InstallOptions, FollowTheSdCardAndTheDataPartitionsRoom) {
    struct Case {
        const wchar_t* sdState;
        std::uint64_t sdFree;
        std::uint64_t dataTotal;
        std::uint64_t dataFree;
        const wchar_t* options;
    };
    const std::vector<Case> cases = {
        {L"mounted", 500, 1000, 201, L"-r"},       // room in phone memory
        {L"MOUNTED", 500, 1000, 200, L"-r -s"},    // exactly a fifth is not room: SD card
        {L"mounted", 500, 1000, 0, L"-r -s"},      // full phone memory: SD card
        {L"mounted", 0, 1000, 100, L"-r"},         // neither has room: the phone chooses
        {L"unmounted", 500, 1000, 201, L"-r -f"},  // no card, room: phone memory
        {L"removed", 500, 1000, 0, L"-r -f"},      // no card, nothing known free
        {L"unmounted", 0, 1000, 150, L"-r"},       // no card, tight: the phone chooses
        {L"unmounted", 0, 0, 0, L"-r -f"},         // no figures at all
        {L"unmounted", 0, UINT64_MAX, UINT64_MAX, L"-r -f"},  // no overflow
        {L"unmounted", 0, 7, 2, L"-r -f"},                    // 2 > 1.4
        {L"unmounted", 0, 9, 1, L"-r"},                       // 1 < 1.8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseInstallOptions(Storage(c.sdState, 0, c.sdFree),
                                       Storage(L"", c.dataTotal, c.dataFree)),
                  c.options)
            << c.sdState << " " << c.sdFree << " " << c.dataTotal << " " << c.dataFree;
    }
    EXPECT_EQ(InstallRequest(L"-r -s", L"/data/local/tmp/temp_Name_Vexa.apk"),
              L"shell:pm install -r -s /data/local/tmp/temp_Name_Vexa.apk");
}

// Feeds the output in pieces of the given size, then quiet reads until the scanner decides.
InstallOutcome Scan(const std::string& output, std::size_t piece, int* quietReads = nullptr) {
    InstallOutputScanner scanner;
    for (std::size_t at = 0; at < output.size(); at += piece) {
        scanner.Feed(std::string_view(output).substr(at, piece));
    }
    int quiet = 0;
    while (scanner.Outcome() == InstallOutcome::kPending && quiet < 1000) {
        scanner.QuietRead();
        ++quiet;
    }
    if (quietReads) {
        *quietReads = quiet;
    }
    return scanner.Outcome();
}

TEST(InstallOutputScanner, ReadsTheVerdictAndCountsSilence) {
    struct Case {
        std::string output;
        InstallOutcome outcome;
        int quietReads;
    };
    const std::string start = "\tpkg: /data/local/tmp/temp_Name_Vexa.apk\r\n";
    const std::vector<Case> cases = {
        {start + "Success\r\n", InstallOutcome::kInstalled, 0},
        {start + "Failure [INSTALL_FAILED_INSUFFICIENT_STORAGE]\r\n", InstallOutcome::kFailed, 0},
        {start + "Failure\r\n", InstallOutcome::kFailed, 0},
        {"", InstallOutcome::kFailed, 11},           // nothing at all
        {"garbage", InstallOutcome::kFailed, 11},    // no package named
        {start, InstallOutcome::kDisconnected, 31},  // the cable was pulled
        {start + "Succ", InstallOutcome::kDisconnected, 31},
        // Output far beyond any buffer: the window slides and the verdict is still found.
        {start + std::string(100000, 'x') + "/a.apk\r\nSuccess", InstallOutcome::kInstalled, 0},
        {"pkg: " + std::string(100000, 'x'), InstallOutcome::kDisconnected, 31},
    };
    for (const Case& c : cases) {
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{5000}}) {
            int quiet = -1;
            EXPECT_EQ(Scan(c.output, piece, &quiet), c.outcome) << c.output.substr(0, 60);
            EXPECT_EQ(quiet, c.quietReads) << c.output.substr(0, 60);
        }
    }
}

TEST(InstallOutputScanner, KeepsItsVerdictAndItsWindowBounded) {
    InstallOutputScanner scanner;
    scanner.Feed("pkg: /x.apk\r\nSuccess");
    EXPECT_EQ(scanner.Feed("\r\nFailure [X]"), InstallOutcome::kInstalled);
    EXPECT_EQ(scanner.QuietRead(), InstallOutcome::kInstalled);
}

std::string Body(const std::vector<std::string>& texts) {
    CPackageStream stream;
    for (const std::string& text : texts) {
        stream.WriteInt32(static_cast<std::int32_t>(text.size()));
        stream.Write(text.data(), text.size());
    }
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetLength());
}

TEST(StorageReply, ReadsStateRootAndFigures) {
    const auto sd = ParseStorageReply(
        StorageKind::kSdCard, 1,
        Body({"mounted", "/mnt/sdcard", "4000", "1500", "1", "2", "3", "4", "5"}));
    ASSERT_TRUE(sd);
    EXPECT_EQ(sd->state, L"mounted");
    EXPECT_EQ(sd->rootPath, L"/mnt/sdcard");
    EXPECT_EQ(sd->totalBytes, 4000u);
    EXPECT_EQ(sd->freeBytes, 1500u);

    const auto missingState =
        ParseStorageReply(StorageKind::kPhoneStorage, 1, Body({"", "/", "-5", ""}));
    ASSERT_TRUE(missingState);
    EXPECT_EQ(missingState->state, L"unmounted");
    EXPECT_EQ(missingState->totalBytes, 0u);

    EXPECT_TRUE(ParseStorageReply(StorageKind::kDataPartition, 0, Body({"10", "5"})));
    EXPECT_FALSE(ParseStorageReply(StorageKind::kDataPartition, 2, Body({"10", "5"})));
    EXPECT_FALSE(ParseStorageReply(StorageKind::kSdCard, 1, Body({"mounted", "/mnt"})));
    EXPECT_FALSE(ParseStorageReply(StorageKind::kSdCard, 1, "\xff\xff"));

    EXPECT_EQ(StorageFigure("12345"), 12345u);
    EXPECT_EQ(StorageFigure("-1"), 0u);
    EXPECT_EQ(StorageFigure("99999999999999999999999"), static_cast<std::uint64_t>(INT64_MAX));
    EXPECT_EQ(StorageFigure("12ab"), 12u);
}

}  // namespace
