/*
 * Drives message import and export end to end against a simulated phone, with the dialogs answered
 * by code. A scripted file chooser supplies paths, and the fixture's Run starts a command while a
 * timer reads and closes the message boxes it opens. The tests then compare three results: the box
 * texts, the messages the phone holds and the files on disk. Answers and save paths have to be
 * queued before Run, because the command blocks inside its own modal loops until it finishes.
 */
#include "app/messages/msg_import_and_export.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/messages/tests/messages_phone.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/test_skins.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/window_bridge.h"

namespace vexa::messages::test {
namespace {

using vexa::text::Utf8ToWide;
using vexa::text::WideToUtf16Le;
using vexa::text::WideToUtf8;

// Stands in for the file dialogs. It records the titles of both dialogs and the filter of the open
// dialog, so a test can check what the user would have been asked.
class FakeChooser : public IMessageFileChooser {
  public:
    std::wstring ChooseOpenFile(const std::wstring& title,
                                const FileDialogFilter& filter) override {
        titles.push_back(title);
        filters.push_back(filter.description + L"|" + filter.pattern);
        return openPath;
    }
    std::wstring ChooseSaveFile(const std::wstring& title, const FileDialogFilter&) override {
        titles.push_back(title);
        // An empty path means the user cancelled. Export asks for a path again after a No to
        // replacing a file, so running out of queued paths is what ends that loop.
        if (savePaths.empty()) {
            return {};
        }
        std::wstring path = savePaths.front();
        savePaths.pop_front();
        return path;
    }
    std::wstring openPath;
    std::deque<std::wstring> savePaths;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> filters;
};

// Finds the progress dialog by mapping visible top-level Qt widgets back to their window objects.
// The dynamic_cast skips windows of other classes, and null means that no such dialog is open at
// the moment.
CVexaProgressDlg* OpenProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible()) {
            if (auto* dlg = dynamic_cast<CVexaProgressDlg*>(
                    CWnd::FromHandle(ui::bridge::WindowHandleOf(widget)))) {
                return dlg;
            }
        }
    }
    return nullptr;
}

struct Box {
    std::string title;
    std::string text;
};

class MessageImportExport : public MessagesPhoneTest {
  protected:
    MessageImportExport() : MessagesPhoneTest("127.0.0.148") {}

    void SetUp() override {
        MessagesPhoneTest::SetUp();
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
    }

    std::wstring WriteCsv(const std::string& name, const std::wstring& text) {
        // The two bytes in front are the UTF-16 little-endian byte order mark, so the file on disk
        // is Unicode text and the Chinese content survives.
        folders_.WriteFile(name, "\xFF\xFE" + WideToUtf16Le(text));
        return Path(name);
    }
    std::wstring Path(const std::string& name) const {
        return Utf8ToWide(folders_.root() + "/" + name);
    }
    std::size_t PhoneSmsCount() {
        // The lock is held while the count is read, since the simulator shares this store with the
        // test.
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::SmsSection>().Messages().size();
    }

    // Runs the command; boxes are read and answered (IDOK unless an answer is queued). The
    // progress dialog, when it opens, is handed to `onProgress` once.
    std::vector<Box> Run(const std::function<void()>& command,
                         const std::function<void(CVexaProgressDlg&)>& onProgress = {}) {
        std::vector<Box> boxes;
        bool progressSeen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (CVexaMessageBoxImpl* box = app::test::OpenBox(); box && box->IsWindowVisible()) {
                boxes.push_back({WideToUtf8(box->m_strTitle), WideToUtf8(box->m_strText)});
                int answer = IDOK;
                // Queued answers are used in order, one per box. What is left over stays for the
                // next Run, because the queue belongs to the fixture.
                if (!answers_.empty()) {
                    answer = answers_.front();
                    answers_.pop_front();
                }
                box->EndDialog(answer);
            }
            if (CVexaProgressDlg* dlg = OpenProgress(); dlg && !progressSeen && onProgress) {
                // The flag is set before the callback runs. A callback may process events, which
                // fires this timer again, and the dialog would otherwise be handed over a second
                // time.
                progressSeen = true;
                onProgress(*dlg);
            }
        });
        // The timer has to run before the command starts. The command's modal loops deliver the
        // timeouts, and nothing else would close its boxes.
        poll.start(5);
        command();
        return boxes;
    }

    FakeChooser chooser_;
    std::deque<int> answers_;
};

TEST_F(MessageImportExport, CsvImportRunsBehindTheProgressDialogAndReports) {
    RemoveAllSms();
    std::wstring text = L"Message box,Phone number,Time,Message content\r\n";
    // Builds 70 valid rows with distinct 11-digit numbers: i = 0 gives 13900001000 and i = 69
    // gives 13900001069.
    for (int i = 0; i < 70; ++i) {
        text += L"Inbox,1390000" + std::to_wstring(1000 + i) + L",2023-05-06 07:08:09,第" +
                std::to_wstring(i) + L"条\r\n";
    }
    // A row with four empty fields is the one that must fail, which makes 71 rows in total and a
    // report of 70 imported and 1 failed.
    text += L",,,\r\n";
    chooser_.openPath = WriteCsv("import.CSV", text);
    bool chosen = false;
    const std::vector<Box> boxes =
        Run([&] { chosen = CMsgImportAndExport(chooser_).Import(nullptr); },
            [](CVexaProgressDlg& dlg) {
                // Sets a fixed position, 30 of the 71 rows, so the saved picture does not depend
                // on how far the import has got.
                dlg.SetProgress(30, 71, 1);
                QApplication::processEvents();
                ui::test::SaveArtifact(dlg.GetWidget()->grab().toImage(), "message_import");
            });
    EXPECT_TRUE(chosen);
    EXPECT_EQ(chooser_.titles, std::vector<std::wstring>{L"导入信息"});
    EXPECT_EQ(chooser_.filters,
              std::vector<std::wstring>{L"CSV Files(*.csv),Mms Files(*.Mms)|*.csv;*.Mms"});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "提示");
    EXPECT_EQ(boxes[0].text, "成功导入70条短信，1条短信导入失败。");
    EXPECT_EQ(PhoneSmsCount(), 70u);
}

TEST_F(MessageImportExport, CancelStopsTheImportAndSaysSo) {
    RemoveAllSms();
    std::wstring text = L"Time,Msg\r\n";
    for (int i = 0; i < 200; ++i) {
        text += L"2023-05-06 07:08:09,m" + std::to_wstring(i) + L"\r\n";
    }
    chooser_.openPath = WriteCsv("cancel.csv", text);
    // The cancel request is made as soon as the dialog is seen. How many rows got through by then
    // depends on timing, so the test compares the reported number with the phone's own count and
    // asks only for fewer than 200.
    const std::vector<Box> boxes =
        Run([&] { CMsgImportAndExport(chooser_).Import(nullptr); },
            [](CVexaProgressDlg& dlg) { dlg.m_bCancelRequested = true; });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "导入已取消");
    EXPECT_LT(PhoneSmsCount(), 200u);
    EXPECT_NE(boxes[0].text.find("成功导入" + std::to_string(PhoneSmsCount()) + "条短信"),
              std::string::npos);
}

TEST_F(MessageImportExport, FileKindsAndUnusableFiles) {
    folders_.WriteFile("empty.Mms", std::string(4, '\0'));
    for (const char* name : {"x.mms", "x.MMS", "x.txt"}) {
        folders_.WriteFile(name, std::string(4, '\0'));
    }
    // The cases pin down when Import returns true: once a file of an accepted kind was picked,
    // even if nothing could be read from it. The ending Mms is accepted in exactly that spelling,
    // so mms and MMS are refused. A CSV with a header but no rows finishes without a box, and an
    // empty path is a cancelled dialog.
    const struct {
        std::wstring path;
        bool chosen;
        std::vector<std::string> texts;
    } cases[] = {
        {Path("x.mms"), false, {"请选择正确的文件格式！"}},
        {Path("x.MMS"), false, {"请选择正确的文件格式！"}},
        {Path("x.txt"), false, {"请选择正确的文件格式！"}},
        {Path("empty.Mms"), true, {"成功导入0条彩信"}},
        {WriteCsv("no_time.csv", L"Message box,Phone number,Message content\r\n1,2,3\r\n"),
         true,
         {"可能是不符合规范的短信CSV文件"}},
        {WriteCsv("header_only.csv", L"Time,Msg\r\n"), true, {}},
        {L"", false, {}},
    };
    for (const auto& c : cases) {
        chooser_.openPath = c.path;
        bool chosen = false;
        const std::vector<Box> boxes =
            Run([&] { chosen = CMsgImportAndExport(chooser_).Import(nullptr); });
        std::vector<std::string> texts;
        for (const Box& box : boxes) {
            texts.push_back(box.text);
        }
        EXPECT_EQ(chosen, c.chosen) << WideToUtf8(c.path);
        EXPECT_EQ(texts, c.texts) << WideToUtf8(c.path);
    }
}

TEST_F(MessageImportExport, ExportAsksAboutTheFilesItWritesAndReports) {
    RemoveAllSms();
    const std::int64_t sms = AddSms("10086", "hello", 1700000000000, phonesim::kSmsFailed);
    LoadPhoneData();
    const std::vector<MessageSelection> selection = {{static_cast<std::uint64_t>(sms), 0}};
    folders_.WriteFile("backup.CSV", "old");
    // First answer No: the dialog comes again and is cancelled; nothing is written.
    answers_ = {IDNO};
    // The chosen ending is replaced: backup.txt leads to backup.CSV, and the question about
    // replacing names that file.
    chooser_.savePaths = {Path("backup.txt")};
    std::vector<Box> boxes =
        Run([&] { CMsgImportAndExport(chooser_).ExportSmsCSVAndMms(selection); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "导出信息");
    EXPECT_EQ(boxes[0].text, folders_.root() + "/backup.CSV 已存在。\n要替换它吗？");
    EXPECT_EQ(folders_.ReadFile(folders_.root() + "/backup.CSV"), "old");

    answers_ = {IDYES};
    chooser_.savePaths = {Path("backup.txt")};
    boxes = Run([&] { CMsgImportAndExport(chooser_).ExportSmsCSVAndMms(selection); });
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].title, "导出完成");
    EXPECT_EQ(boxes[1].text, "成功导出 1 条短信 0 条彩信。");
    // The length is passed because the text contains zero bytes, at which a plain C string would
    // end. The 11 bytes are Drafts in UTF-16 little-endian without its last zero byte, so a
    // message that failed to send is exported under Drafts.
    EXPECT_NE(folders_.ReadFile(folders_.root() + "/backup.CSV")
                  .find(std::string("D\0r\0a\0f\0t\0s", 11)),
              std::string::npos);
    // The selection holds no multimedia message, so the second file is not created.
    EXPECT_FALSE(std::filesystem::exists(folders_.root() + "/backup.Mms"));

    // A folder that does not exist: the failure is shown.
    chooser_.savePaths = {Path("missing/backup")};
    boxes = Run([&] { CMsgImportAndExport(chooser_).ExportSmsCSVAndMms(selection); });
    // A single box also shows that there was no question about replacing a file before the
    // failure.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "错误");
    EXPECT_EQ(boxes[0].text, "导出信息失败！");
}

}  // namespace
}  // namespace vexa::messages::test
