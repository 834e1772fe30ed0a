// Shared pieces of the phone file tests: an observer that records what the model reports,
// small trees built without a phone, and a model over the phone simulator's sample phone
// through a real Wi-Fi session.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/files/model/fs_model.h"
#include "app/files/model/fs_texts.h"
#include "app/ui/string_table.h"
#include "common/file_system.h"
#include "platform/base/text_convert.h"
#include "testsupport/simulated_wifi_session.h"

namespace files_test {

struct RecordingObserver : IObserver {
    void Update(int event, FsItem* item) override { events.emplace_back(event, item); }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& [event, item] : events)
            codes.push_back(event);
        return codes;
    }
    std::vector<std::pair<int, FsItem*>> events;
};

// A node under parent (or a root when parent is null); the parent owns it.
inline FsItem* AddNode(FsItem* parent, const std::wstring& name, std::uint32_t attributes,
                       std::uint32_t size = 0) {
    auto* node = new FsItem;
    node->name = name;
    node->attributes = attributes;
    node->size = size;
    if (parent) {
        node->parent = parent;
        parent->AddChild(node);
    }
    return node;
}

inline void UseProgramTexts() {
    fs_text::SetTextSource([](unsigned id) { return LoadResString(id); });
}

class SampleFilesTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit SampleFilesTest(const char* address) : SimulatedWifiSessionTest(address) {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        if (HasFatalFailure())
            return;
        UseProgramTexts();
        model_ = std::make_unique<FsModel>();
        // The shell refreshes the storage figures when a phone connects.
        ASSERT_TRUE(session_->GetFileSystem()->RefreshStorage());
        model_->SetSession(session_);
        ASSERT_TRUE(model_->LoadRoots());
        model_->AddObserver(&observer_);
    }
    void TearDown() override {
        model_.reset();
        SimulatedWifiSessionTest::TearDown();
    }

    FsItem* Phone() { return model_->phoneStorageRoot; }
    FsItem* Card() { return model_->sdCardRoot; }
    FsItem* Folder(const std::wstring& path) {
        FsItem* root = path.rfind(Card()->name, 0) == 0 ? Card() : Phone();
        return model_->FindFolder(root, path);
    }
    // The folder's child of that name, the folder listed first when it is not yet.
    FsItem* Child(FsItem* folder, const std::wstring& name) {
        if (!folder)
            return nullptr;
        model_->Expand(folder);
        for (FsItem* child : folder->RebuildChildList()) {
            if (child->name == name)
                return child;
        }
        return nullptr;
    }
    // Where a phone path lies in the simulator's host folder.
    std::filesystem::path Host(const std::wstring& phonePath) {
        return phone_.Files().HostRoot() / vexa::text::WideToUtf8(phonePath).substr(1);
    }
    void FailNextChange(const std::wstring& phonePath) {
        phone_.Files().FailNextChange(vexa::text::WideToUtf8(phonePath));
    }

    RecordingObserver observer_;
    std::unique_ptr<FsModel> model_;
};

}  // namespace files_test
