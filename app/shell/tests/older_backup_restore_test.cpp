// The restore of an older phone-side backup from the home page: the file's block check
// against a reference CRC-32/MPEG-2 written here, the room on the phone, and a backup of the
// simulated phone restored into it over a Wi-Fi session.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/backup_file_check.h"
#include "app/shell/home_page.h"
#include "app/shell/vexa_mobile_zunaria_app.h"
#include "app/ui/device_busy_state.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/message_box.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"
#include "common/contact_system.h"
#include "common/file_system.h"
#include "common/other_system.h"
#include "phonesim/modules/backup_codec.h"
#include "phonesim/modules/file_tree.h"
#include "platform/base/text_convert.h"
#include "platform/base/unique_fd.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::shell {
namespace {

using app::test::RecordingWindow;
using app::test::WaitFor;
using phonesim::StorageKind;

// CRC-32/MPEG-2 bit by bit, from 0x2F8AD6D6, complemented after every block of 512 bytes.
std::uint32_t ReferenceCheck(const std::string& data) {
    // Empty data never enters the loop, so its check is this start value itself; the first case
    // below relies on that.
    std::uint32_t crc = 0x2F8AD6D6;
    for (std::size_t start = 0; start < data.size(); start += 512) {
        // The last block may be short and still counts as a block: 513 bytes make one block of 512
        // and one of 1, so the value is complemented twice.
        const std::size_t end = std::min(data.size(), start + 512);
        for (std::size_t i = start; i < end; ++i) {
            crc ^= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 24;
            for (int bit = 0; bit < 8; ++bit) {
                // Bits leave at the top, most significant first, matching the byte that was mixed
                // into the top eight bits. A bit-reflected CRC with the same polynomial would give
                // other values.
                crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
            }
        }
        // The complemented value is carried into the next block, so the result depends on where
        // the block borders lie and not just on the bytes.
        crc = ~crc;
    }
    return crc;
}

// The braces build the string from four characters, so zero bytes are kept. 0x2F8AD6D6 becomes D6
// D6 8A 2F, the order the check expects at the head of a backup.
std::string LittleEndian(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

std::string BigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

class BackupFileCheckTest : public test::TempFoldersTest {
  protected:
    // Writes the bytes as a file and verifies it through a descriptor that was deliberately moved
    // to offset 3, so a check that read from the current offset would see the wrong data.
    bool Check(const std::string& bytes, off_t* positionAfter = nullptr) {
        const std::string path = folders_.WriteFile("b.bkp", bytes);
        const platform::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ::lseek(file.get(), 3, SEEK_SET);
        const bool passed = BackupFileCheck().Verify(file.get());
        // The offset has to be read here, before the descriptor closes at the end of the function.
        if (positionAfter) {
            *positionAfter = ::lseek(file.get(), 0, SEEK_CUR);
        }
        return passed;
    }
};

TEST_F(BackupFileCheckTest, MatchesTheBlockCheckOfTheData) {
    const std::string block(512, 'a');
    const std::string more = block + "b";
    // 2000 bytes are three whole blocks and a rest of 464, so the check complements four times.
    std::string mixed(2000, '\0');
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        // The pattern runs through all 256 byte values, including those that are negative in a
        // signed char.
        mixed[i] = static_cast<char>(i * 7);
    }
    // Each file is a four-byte check value followed by the data it covers. The changed byte is the
    // last one: 1999 * 7 leaves 0xA9 in a byte, and the case puts 'x', 0x78, there instead.
    const struct {
        const char* what;
        std::string bytes;
        bool passes;
    } cases[] = {
        {"four bytes of the initial value", LittleEndian(0x2F8AD6D6), true},
        {"one whole block", LittleEndian(ReferenceCheck(block)) + block, true},
        {"a block and one byte", LittleEndian(ReferenceCheck(more)) + more, true},
        {"one block's check over a block and a byte", LittleEndian(ReferenceCheck(block)) + more,
         false},
        {"several blocks", LittleEndian(ReferenceCheck(mixed)) + mixed, true},
        {"the value stored big-endian", BigEndian(ReferenceCheck(mixed)) + mixed, false},
        {"a changed byte", LittleEndian(ReferenceCheck(mixed)) + mixed.substr(0, 1999) + "x",
         false},
        {"a file shorter than its check value", std::string("\xD6\xD6", 2), false},
    };
    for (const auto& c : cases) {
        off_t position = -1;
        EXPECT_EQ(Check(c.bytes, &position), c.passes) << c.what;
        // The descriptor must stand at the start again after a failure as well as after a success.
        EXPECT_EQ(position, 0) << c.what;
    }
    // The mismatch case above proves something only if the extra byte changes the check value.
    EXPECT_NE(ReferenceCheck(block), ReferenceCheck(more));
}

// Hosts a real home page in a plain frame, connected to the simulated phone, so a restore runs
// from the page to the phone's store and its result is read from the closing message box.
class OlderBackupRestoreTest : public test::SimulatedWifiSessionTest {
  protected:
    OlderBackupRestoreTest() : SimulatedWifiSessionTest("127.0.0.188") {}

    // The order matters: the skin is loaded before the windows that are created with it, and the
    // frame exists and is the main window before the page becomes its child.
    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        ASSERT_TRUE(frame_.CreateEx(0, L"frame", L"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 978, 573},
                                    nullptr, 0));
        AfxSetMainWnd(&frame_);
        page_ = std::make_unique<CHomePage>();
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &frame_, 1));
        // Plenty of room on the phone and none on the mounted card, so a restore that succeeds
        // with these values did not need the card.
        SetRoom(std::uint64_t{1} << 40, true, 0);
    }
    void TearDown() override {
        // The page is a child of the frame and goes first; the main window pointer is cleared
        // before the frame it points to is destroyed.
        page_.reset();
        AfxSetMainWnd(nullptr);
        frame_.DestroyWindow();
        app::test::FlushDeletes();
        SimulatedWifiSessionTest::TearDown();
    }

    void SetRoom(std::uint64_t phoneTotal, bool sdMounted, std::uint64_t sdTotal) {
        phone_.Files().SetTotal(StorageKind::kPhoneStorage, phoneTotal);
        phone_.Files().SetState(StorageKind::kSdCard, sdMounted ? "mounted" : "removed");
        phone_.Files().SetTotal(StorageKind::kSdCard, sdTotal);
        // Changing the simulated phone is not enough: the session's file system has to read the
        // storage again before a restore is tried.
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
    }

    // Restores the file as the restore flow does; the text of the box it ends with.
    std::wstring Restore(const std::string& path) {
        std::wstring text;
        // The handler is registered before the restore starts, so the box cannot open unanswered.
        app::test::WhenBoxOpens([&](CVexaMessageBoxImpl& box) {
            text = box.m_strText;
            box.EndDialog(IDOK);
        });
        // The caller marks the device busy, and the end of the restore has to bring it back to
        // idle, which is checked below.
        SetDeviceBusyState(kDeviceBackupOrRestore);
        {
            // The operation scope covers just the call that starts the restore; it has ended
            // before the wait for the result begins.
            DeviceOperationScope operation(__FILE__, __LINE__);
            page_->RestoreOldBackup(text::Utf8ToWide(path));
        }
        // A text that is no longer empty is the sign that the box opened. After a time-out the
        // empty text is returned, so the caller's comparison fails too.
        EXPECT_TRUE(WaitFor([&] { return !text.empty(); }, 60000));
        EXPECT_EQ(GetDeviceBusyState(), kDeviceIdle);
        return text;
    }

    // Empties every list of the phone's store; the sections that changed.
    std::vector<std::string> EmptyThePhone() {
        // Works on a copy and looks two levels deep: sections that are lists, and lists that are
        // direct members of a section. Anything deeper stays as it is.
        Json::Value changed = phone_.Store().Snapshot();
        std::vector<std::string> altered;
        for (const std::string& section : changed.getMemberNames()) {
            if (changed[section].isArray() && !changed[section].empty()) {
                changed[section] = Json::Value(Json::arrayValue);
                // Lists that were already empty are not recorded, because they could not show
                // whether a restore took place.
                altered.push_back(section);
            }
            if (!changed[section].isObject()) {
                continue;
            }
            for (const std::string& member : changed[section].getMemberNames()) {
                if (changed[section][member].isArray() && !changed[section][member].empty()) {
                    changed[section][member] = Json::Value(Json::arrayValue);
                    // A section with two emptied lists is entered twice, which merely compares it
                    // twice later.
                    altered.push_back(section);
                }
            }
        }
        EXPECT_TRUE(phone_.Store().Replace(changed));
        // With nothing altered, the comparisons by section would hold without any restore.
        EXPECT_FALSE(altered.empty());
        return altered;
    }
    // Compares the named sections alone, so an empty list of names gives true. A section absent
    // from both values reads as null on both sides and counts as equal.
    bool SectionsEqual(const Json::Value& a, const Json::Value& b,
                       const std::vector<std::string>& sections) {
        for (const std::string& section : sections) {
            if (a[section] != b[section]) {
                return false;
            }
        }
        return true;
    }

    DeviceGuardState guard_;
    RecordingWindow frame_;
    std::unique_ptr<CHomePage> page_;
};

TEST_F(OlderBackupRestoreTest, ABackupOfThePhoneComesBackWhole) {
    ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);  // the phone's contacts exist
    // The phone's own backup, streamed to the PC and saved as it arrived.
    const Json::Value saved = phone_.Store().Snapshot();
    // Collects the chunks in the order they arrive. The callback captures nothing and reaches this
    // string through its user pointer.
    std::string streamed;
    ASSERT_TRUE(session_->GetOtherSystem()->Backup(
        0, 0,
        [](std::int64_t length, std::int64_t, const void* data, const wchar_t*, void* user) {
            // The length is passed on because the backup is binary and may contain zero bytes.
            static_cast<std::string*>(user)->append(static_cast<const char*>(data),
                                                    static_cast<std::size_t>(length));
        },
        &streamed));
    const std::string backup = folders_.WriteFile("saved.bkp", streamed);
    const std::vector<std::string> altered = EmptyThePhone();
    // Shows that the emptying took effect; otherwise the final comparison could pass with nothing
    // restored.
    ASSERT_FALSE(SectionsEqual(phone_.Store().Snapshot(), saved, altered));

    EXPECT_EQ(Restore(backup), L"还原完成");
    // Compares all saved sections and not just the emptied ones, so the restore must also leave
    // the others as they were.
    EXPECT_TRUE(SectionsEqual(phone_.Store().Snapshot(), saved, saved.getMemberNames()));
}

TEST_F(OlderBackupRestoreTest, DamageEmptinessAndLackOfRoomStopTheRestore) {
    ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
    // Encoded while the phone still holds its data; the emptied state kept in `before` is what a
    // refused restore must leave behind.
    std::string bytes = phonesim::EncodeBackup(phone_.Store().Snapshot());
    const std::string good = folders_.WriteFile("good.bkp", bytes);
    const std::vector<std::string> altered = EmptyThePhone();
    const Json::Value before = phone_.Store().Snapshot();
    // One flipped bit in the middle keeps the length, so the damage shows in the content alone.
    // The good file is already on disk and is not affected.
    bytes[bytes.size() / 2] ^= 1;
    EXPECT_EQ(Restore(folders_.WriteFile("damaged.bkp", bytes)), L"还原失败");
    // An empty file has its own message, that it holds no backup information, and is not reported
    // as a failed restore.
    EXPECT_EQ(Restore(folders_.WriteFile("empty.bkp", "")), L"所选文件中不存在备份信息");

    // A phone storage with a total but too little room fails even with room on the SD card.
    SetRoom(1, true, std::uint64_t{1} << 40);
    EXPECT_EQ(Restore(good), L"手机存储空间不足");
    // The snapshot was taken before the first attempt, so this also covers the damaged and the
    // empty file.
    EXPECT_TRUE(SectionsEqual(phone_.Store().Snapshot(), before, altered)) << "nothing restored";
    // A phone without its own storage may use the SD card.
    SetRoom(0, true, std::uint64_t{1} << 40);
    // The same file now restores, which shows that the refusal above came from the room and not
    // from the file.
    EXPECT_EQ(Restore(good), L"还原完成");
}

}  // namespace
}  // namespace vexa::shell
