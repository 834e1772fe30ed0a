// The test host of the contact export and import: a Wi-Fi session with the simulated sample
// phone, the product skin, a file chooser that answers as told, a reload sink that records,
// message boxes read and closed as they open, and gates that hold a phone request until the
// test lets it through.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/contacts/transfer/contact_file_chooser.h"
#include "app/contacts/transfer/contact_reload_sink.h"
#include "app/ui/progress_dialog.h"
#include "app/ui/skin_objects.h"
#include "app/ui/tests/box_driver.h"
#include "app/ui/tests/test_skins.h"
#include "app/ui/tests/window_driver.h"
#include "common/contact_system.h"
#include "common/phone_modules.h"
#include "phonesim/modules/contacts_section.h"
#include "pinyin/KW.h"
#include "platform/base/text_convert.h"
#include "platform/ui/tests/artifacts.h"
#include "platform/ui/window_bridge.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::contacts::test {

class FakeChooser : public IContactFileChooser {
  public:
    std::wstring ChooseSaveFile(CWnd*, const std::wstring& title,
                                const ContactFileFilter& filter) override {
        titles.push_back(title);
        filters.push_back(filter.description + L"|" + filter.pattern);
        return savePath;
    }
    std::vector<std::wstring> ChooseOpenFiles(CWnd*, const std::wstring& title,
                                              const ContactFileFilter& filter,
                                              bool multiple) override {
        titles.push_back(title);
        filters.push_back(filter.description + L"|" + filter.pattern + (multiple ? L"|many" : L""));
        return openPaths;
    }
    std::wstring savePath;
    std::vector<std::wstring> openPaths;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> filters;
};

class RecordingReload : public IContactReloadSink {
  public:
    void OnContactsChanged(bool contactsAdded, bool groupsCreated) override {
        calls.push_back({contactsAdded, groupsCreated});
    }
    std::vector<std::pair<bool, bool>> calls;
};

// Holds the n-th request of one kind (counted from 1) until it is opened.
class RequestGate {
  public:
    void Hold(int nth) {
        std::lock_guard lock(mutex_);
        nth_ = nth;
    }
    // Phone side: called for every request of the kind.
    void Pass() {
        std::unique_lock lock(mutex_);
        if (++seen_ == nth_) {
            reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
    }
    bool Reached() {
        std::lock_guard lock(mutex_);
        return reached_;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int nth_ = 0;
    int seen_ = 0;
    bool reached_ = false;
    bool open_ = false;
};

// The progress dialog that is open now, or null.
inline CVexaProgressDlg* OpenProgress() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible()) {
            continue;
        }
        if (auto* dlg = dynamic_cast<CVexaProgressDlg*>(
                CWnd::FromHandle(ui::bridge::WindowHandleOf(widget)))) {
            return dlg;
        }
    }
    return nullptr;
}

class ContactTransferTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit ContactTransferTest(const char* address) : SimulatedWifiSessionTest(address) {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_EQ(LKW_Init(), 1);
        ASSERT_TRUE(app::LoadAppSkin(app::test::ProductSkinPath()));
        contacts_ = session_->GetContactSystem();
    }
    void TearDown() override {
        for (RequestGate& gate : gates_) {
            gate.Open();
        }
        SimulatedWifiSessionTest::TearDown();
    }

    void LoadContacts() { ASSERT_EQ(contacts_->LoadSimpleAll(), 0); }

    // The first `count` contacts of the all view.
    std::vector<Contact*> FirstContacts(int count) {
        std::vector<Contact*> selected;
        for (int i = 0; i < count; ++i) {
            selected.push_back(contacts_->GetContact(contact_store_all, i));
        }
        return selected;
    }

    // A gate that every request of the module's operation passes first; it lives as long as
    // the test and is opened at its end.
    RequestGate& GateRequests(std::uint8_t module, std::uint8_t operation) {
        RequestGate* gate = &gates_.emplace_back();
        phonesim::Handler inner = phone_.Handlers().Find(module, operation);
        phone_.Handlers().Register(
            module, operation,
            [inner, gate](const phonesim::Request& request, phonesim::PhoneStore& store) {
                gate->Pass();
                return inner(request, store);
            });
        return *gate;
    }

    // Runs the command; the message boxes it shows are read and closed. The texts, in order.
    std::vector<std::string> Run(const std::function<void()>& command,
                                 const char* screenshot = nullptr) {
        std::vector<std::string> texts;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (CVexaMessageBoxImpl* box = app::test::OpenBox()) {
                if (box->IsWindowVisible()) {
                    texts.push_back(text::WideToUtf8(box->m_strText));
                    if (screenshot) {
                        ui::test::SaveArtifact(box->GetWidget()->grab().toImage(), screenshot);
                    }
                    box->EndDialog(IDOK);
                }
            }
        });
        poll.start(5);
        command();
        return texts;
    }

    // The contact counts of the phone's store.
    std::size_t PhoneContactCount() {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::ContactsSection>().Contacts().size();
    }
    std::vector<std::string> PhoneGroupNames() {
        auto lock = phone_.Store().Lock();
        std::vector<std::string> names;
        for (const auto& [id, group] :
             phone_.Store().Section<phonesim::ContactsSection>().Groups()) {
            names.push_back(group.name);
        }
        return names;
    }
    // The record counts of the create requests of a module seen so far.
    std::vector<std::uint32_t> CreateCounts(std::uint8_t module) {
        std::vector<std::uint32_t> counts;
        for (const phonesim::Request& request : phone_.Requests().All()) {
            if (request.header.module == module && request.header.operation == 2) {
                counts.push_back(request.header.count);
            }
        }
        return counts;
    }

    std::string PathOf(const std::string& name) const { return folders_.root() + "/" + name; }
    std::wstring WidePathOf(const std::string& name) const {
        return text::Utf8ToWide(PathOf(name));
    }

    TContactSystem* contacts_ = nullptr;
    FakeChooser chooser_;
    RecordingReload reload_;
    std::deque<RequestGate> gates_;
};

}  // namespace vexa::contacts::test
