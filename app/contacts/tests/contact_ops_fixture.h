// The contact operations' tests: the contacts page open on the simulated sample phone with
// its contacts loaded, every message box answered and its text kept, contacts of a known
// make put on the phone before the page loads, and the phone's request log read by operation.
#pragma once

#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/contacts/contact_page.h"
#include "app/contacts/pb_list_wnd.h"
#include "app/contacts/tests/contacts_fixture.h"
#include "app/ui/message_box.h"
#include "app/ui/progress_dialog.h"
#include "common/call_record_system.h"
#include "common/phone_modules.h"
#include "phonesim/modules/contacts_codec.h"
#include "platform/base/text_convert.h"

namespace vexa::app::test {

// Operations of the phone's contact module, as the request log shows them.
enum ContactOperation : std::uint8_t {
    kCreateRequest = 2,
    kDeleteRequest = 3,
    kUpdateRequest = 4,
};

class ContactOpsTest : public ContactsSessionTest {
  protected:
    ContactOpsTest(const char* address, PhoneSetup setup) : ContactsSessionTest(address, setup) {}

    void SetUp() override {
        ContactsSessionTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        host_.MoveWindow(0, 0, 978, 573);
        PreparePhone();
        ASSERT_EQ(contacts_->LoadSimpleAll(), vexa::kContactsLoaded);
        page_ = std::make_unique<CContactPage>();
        ASSERT_TRUE(page_->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 978, 573},
                                  &host_, 1));
        page_->OnConnected();
        ASSERT_EQ(session_->GetCallRecordSystem()->ListAll(), 0);
        // The page finds the contacts loaded and shows them all by itself.
        const int all = contacts_->GetContactCount(contact_store_all);
        ASSERT_TRUE(WaitFor([&] { return page_->List().RowCount() == all; }, 60000));
        Settle();
        ASSERT_EQ(page_->List().RowCount(), all);
        QObject::connect(&boxPoll_, &QTimer::timeout, [this] {
            if (CVexaMessageBoxImpl* box = OpenWindowOf<CVexaMessageBoxImpl>()) {
                boxTexts_.push_back(box->m_strText);
                box->EndDialog(AnswerTo(box->m_strText));
            }
        });
        boxPoll_.start(5);
        phone_.Requests().Clear();
    }
    void TearDown() override {
        boxPoll_.stop();
        page_.reset();
        ContactsSessionTest::TearDown();
    }

    // Contacts put on the phone before the page loads.
    virtual void PreparePhone() {}
    // The answer to a message box: Yes to questions with Yes and No, else `answer_`.
    virtual int AnswerTo(const std::wstring& text) {
        return text.find(L"是否继续") != std::wstring::npos ? yesNoAnswer_ : answer_;
    }

    // A contact on the phone; its id.
    std::int64_t PutContact(const std::string& family, const std::string& given,
                            const std::vector<std::string>& numbers, std::uint8_t storage = 0) {
        phonesim::PhoneContact contact;
        contact.storage = storage;
        if (!family.empty() || !given.empty()) {
            phonesim::ContactRow name;
            name.Data(3) = family;
            name.Data(2) = given;
            contact.Rows(phonesim::kRowName).push_back(name);
        }
        for (const std::string& number : numbers) {
            phonesim::ContactRow phone;
            phone.type = 2;
            phone.Data(1) = number;
            contact.Rows(phonesim::kRowPhone).push_back(phone);
        }
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::ContactsSection>().AddContact(contact).id;
    }
    // The phone's contacts of a storage.
    std::vector<phonesim::PhoneContact> PhoneContactsIn(std::uint8_t storage) {
        std::vector<phonesim::PhoneContact> found;
        auto lock = phone_.Store().Lock();
        for (const auto& [id, contact] :
             phone_.Store().Section<phonesim::ContactsSection>().Contacts()) {
            if (contact.storage == storage) {
                found.push_back(contact);
            }
        }
        return found;
    }
    bool OnPhone(std::int64_t id) {
        auto lock = phone_.Store().Lock();
        return phone_.Store().Section<phonesim::ContactsSection>().Contacts().count(id) != 0;
    }
    // Deletes a contact on the phone behind the PC's back.
    void DeleteOnPhone(std::int64_t id) {
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::ContactsSection>().DeleteContact(id);
    }

    // The requests of the contact module with that operation, by their record counts.
    std::vector<std::uint32_t> RequestCounts(ContactOperation operation) {
        std::vector<std::uint32_t> counts;
        for (const phonesim::Request& r : phone_.Requests().All()) {
            if (r.header.module == module_contact && r.header.operation == operation) {
                counts.push_back(r.header.count);
            }
        }
        return counts;
    }
    // The contact module's operations in order (creates, deletes and updates only).
    std::vector<std::uint8_t> ChangeRequests() {
        std::vector<std::uint8_t> operations;
        for (const phonesim::Request& r : phone_.Requests().All()) {
            const std::uint8_t op = r.header.operation;
            if (r.header.module == module_contact &&
                (op == kCreateRequest || op == kDeleteRequest || op == kUpdateRequest)) {
                operations.push_back(op);
            }
        }
        return operations;
    }

    // Shows the node's contacts in the list.
    void ShowNode(ContactNodeId id) {
        if (IPlugin* element = page_->Tree().ElementOf(id)) {
            page_->Tree().Select(element);
        }
        page_->SendMessage(CContactPage::kNodeChanged, static_cast<WPARAM>(id),
                           static_cast<LPARAM>(page_->CurrentNode()));
        Settle();
    }
    // Checks the rows of the contacts (all rows for none given) and lets the list take them.
    void CheckRows(int count) {
        CPbListWnd& list = page_->List();
        int checked = 0;
        for (const auto& [row, contact] : list.RowMap()) {
            if (checked++ == count) {
                break;
            }
            RowList_SetPartCheck(list.RowList(), row, pb_list_skin::kCheck, 1);
        }
        list.SendMessage(CPbListWnd::kChecksChanged, 0, 0);
    }
    void CheckContacts(const std::vector<std::int64_t>& ids) {
        CPbListWnd& list = page_->List();
        for (const auto& [row, contact] : list.RowMap()) {
            for (std::int64_t id : ids) {
                if (contact->GetId() == static_cast<std::uint64_t>(id)) {
                    RowList_SetPartCheck(list.RowList(), row, pb_list_skin::kCheck, 1);
                }
            }
        }
        list.SendMessage(CPbListWnd::kChecksChanged, 0, 0);
    }
    // Keeps the progress dialog once it is open.
    void CatchProgressDialog() {
        QObject::connect(&dialogPoll_, &QTimer::timeout, [this] {
            if (!progress_) {
                progress_ = OpenWindowOf<CVexaProgressDlg>();
            }
        });
        dialogPoll_.start(1);
    }

    std::unique_ptr<CContactPage> page_;
    QTimer boxPoll_;
    QTimer dialogPoll_;
    std::atomic<CVexaProgressDlg*> progress_{nullptr};
    std::vector<std::wstring> boxTexts_;
    int answer_ = IDOK;
    int yesNoAnswer_ = IDYES;
};

}  // namespace vexa::app::test
