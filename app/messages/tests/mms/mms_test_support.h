// Shared by the MMS tests: the product skin, messages built from slide contents, answering the
// next message box, and small file helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/test_skins.h"
#include "app/ui/tests/window_driver.h"
#include "outside/mirel/mirel.h"
#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace vexa::messages::test {

inline std::wstring W(const std::string& utf8) {
    return vexa::text::Utf8ToWide(utf8);
}

// Messages come from MMS_NewMediaMsg and go back through MMS_FreeMediaMsg, not delete. unique_ptr
// does not call its deleter for a null pointer.
struct MessageFree {
    void operator()(MediaMsg* message) const { MMS_FreeMediaMsg(message); }
};
using MessagePtr = std::unique_ptr<MediaMsg, MessageFree>;

// An empty string means that the slide does not have that part.
struct SlideContent {
    std::wstring picture;
    std::wstring sound;
    std::wstring text;
    int durationMs = 5000;
};

// Builds the slides in the order of the vector. With an empty vector the message has a subject and
// no slides, which the preview tests use as a case of its own.
inline MessagePtr NewMessage(const std::vector<SlideContent>& slides,
                             const std::wstring& subject = L"") {
    MessagePtr message(MMS_NewMediaMsg());
    message->SetSubject(subject.c_str());
    for (const SlideContent& content : slides) {
        MmsSlide* slide = MMS_NewSlide();
        slide->duration = content.durationMs;
        slide->picturePath = content.picture;
        slide->soundPath = content.sound;
        // The kind goes with the content: it is 0 when there is no sound, and the text below is
        // handled the same way.
        slide->soundKind = content.sound.empty() ? 0 : MMS_SLIDE_SOUND;
        slide->text = content.text;
        slide->textKind = content.text.empty() ? 0 : MMS_SLIDE_TEXT;
        message->AddSlide(slide);
    }
    return message;
}

// Sorted because directory_iterator gives no fixed order, so tests can compare the result with a
// written list. Folders inside are listed by name but not entered.
inline std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Binary mode keeps line ends as they are in the file. A file that cannot be opened reads as an
// empty string.
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Closes the next message box with `result` once it opens, keeping its text.
inline void AnswerNextBox(std::wstring* text, int result = IDOK) {
    // The handler keeps the pointer, so the string has to live until the box has opened. A null
    // pointer drops the text.
    vexa::app::test::WhenBoxOpens([text, result](CVexaMessageBoxImpl& box) {
        if (text) {
            *text = box.m_strText;
        }
        box.EndDialog(result);
    });
}

// Temporary folders and the product skin.
class MmsWindowTest : public vexa::test::TempFoldersTest {
  protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes gtest skip the test body, so no test builds messages or
        // windows without the library and the skin.
        ASSERT_TRUE(MMS_Init());
        ASSERT_TRUE(vexa::app::LoadAppSkin(vexa::app::test::ProductSkinPath()));
    }
    void TearDown() override {}
};

}  // namespace vexa::messages::test
