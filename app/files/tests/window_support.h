// Shared pieces of the file manager window tests: the product skin, a guard state as the
// main frame keeps it, the window over the sample phone, and a responder that answers every
// message box and replace prompt that opens, recording what they said.
#pragma once

#include <QApplication>
#include <QTimer>

#include <cwctype>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/files/tests/files_fixture.h"
#include "app/files/ui/file_wnd.h"
#include "app/ui/device_operation_guard.h"
#include "app/ui/file_replace_wnd.h"
#include "app/ui/tests/popup_driver.h"
#include "app/ui/tests/test_skins.h"

namespace files_test {

// Answers message boxes with OK (or the next queued answer) and replace prompts with the
// next queued answer (7, keep both, when none is queued); keeps their texts in order.
class Responder {
  public:
    Responder() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }
    void Answer() {
        using vexa::app::test::OpenWindowOf;
        if (auto* box = OpenWindowOf<CVexaMessageBoxImpl>(); box && !box->HasEnded()) {
            boxes.push_back(box->m_strText);
            int answer = IDOK;
            if (!boxAnswers.empty()) {
                answer = boxAnswers.front();
                boxAnswers.pop_front();
            }
            box->EndDialog(answer);
        }
        if (auto* prompt = OpenWindowOf<CFileReplaceWnd>(); prompt && !prompt->HasEnded()) {
            ++prompts;
            int answer = kAnswerKeepBoth;
            if (!promptAnswers.empty()) {
                answer = promptAnswers.front();
                promptAnswers.pop_front();
            }
            prompt->EndDialog(answer);
        }
    }

    std::vector<std::wstring> boxes;
    std::deque<int> boxAnswers;
    std::deque<int> promptAnswers;
    int prompts = 0;

  private:
    QTimer timer_;
};

inline std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

inline std::wstring Text(unsigned id) {
    return LoadResString(id);
}

class FileWindowTest : public SampleFilesTest {
  protected:
    explicit FileWindowTest(const char* address) : SampleFilesTest(address) {}

    void SetUp() override {
        SampleFilesTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
        guard_ = std::make_unique<DeviceGuardState>();
        pc_ = std::filesystem::path(folders_.root()) / "pc";
        std::filesystem::create_directories(pc_);
        window_ = std::make_unique<CFileWnd>(model_.get());
        window_->m_desktop.chooseExportFolder = [this](CWnd*, std::wstring& folder) {
            folder = vexa::text::Utf8ToWide(exportFolder_.string());
            return true;
        };
        window_->m_desktop.openFile = [this](const std::wstring& path) {
            opened_.push_back(path);
            return true;
        };
        ASSERT_TRUE(window_->Create(nullptr));
        window_->ShowWindow(SW_SHOW);
        QApplication::processEvents();
    }
    void TearDown() override {
        window_.reset();
        guard_.reset();
        SampleFilesTest::TearDown();
    }

    std::wstring Pc(const std::string& relative) const {
        return vexa::text::Utf8ToWide((pc_ / relative).string());
    }
    int RowOf(const FsItem* item) {
        return window_->ListCtrl().FindItemData(reinterpret_cast<DWORD_PTR>(item));
    }
    void Show(const std::wstring& phonePath) {
        FsItem* folder = Folder(phonePath);
        ASSERT_NE(folder, nullptr);
        window_->TreeCtrl().SelectFolder(window_->TreeCtrl().FindTreeItem(folder));
        if (window_->ShownFolder() != folder)
            window_->ShowFolder(folder);
        ASSERT_EQ(window_->ShownFolder(), folder);
    }

    std::filesystem::path pc_;
    std::filesystem::path exportFolder_;
    std::unique_ptr<DeviceGuardState> guard_;
    std::unique_ptr<CFileWnd> window_;
    std::vector<std::wstring> opened_;
};

}  // namespace files_test
