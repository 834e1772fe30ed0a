// The simulated sample phone for the messages tests: a Wi-Fi session with it, contacts and
// messages added to its store, and its contacts, SMS and MMS loaded into the device
// library's caches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/contact_system.h"
#include "common/media_msg_system.h"
#include "common/session.h"
#include "common/short_msg_system.h"
#include "phonesim/modules/contacts_section.h"
#include "phonesim/modules/message_samples.h"
#include "phonesim/modules/mms_section.h"
#include "phonesim/modules/sms_section.h"
#include "pinyin/KW.h"
#include "testsupport/simulated_wifi_session.h"

namespace vexa::messages::test {

class MessagesPhoneTest : public vexa::test::SimulatedWifiSessionTest {
  protected:
    explicit MessagesPhoneTest(const char* address) : SimulatedWifiSessionTest(address) {}

    void SetUp() override {
        SimulatedWifiSessionTest::SetUp();
        ASSERT_EQ(LKW_Init(), 1);
    }

    // A contact with one mobile number on the phone.
    void AddContact(const std::string& family, const std::string& given,
                    const std::string& number) {
        auto lock = phone_.Store().Lock();
        phonesim::PhoneContact contact;
        phonesim::ContactRow name;
        name.Data(3) = family;
        name.Data(2) = given;
        contact.Rows(phonesim::kRowName).push_back(name);
        phonesim::ContactRow phone;
        phone.type = 2;
        phone.Data(1) = number;
        contact.Rows(phonesim::kRowPhone).push_back(phone);
        phone_.Store().Section<phonesim::ContactsSection>().AddContact(std::move(contact));
    }
    // A short message on the phone; its id.
    std::int64_t AddSms(const std::string& number, const std::string& text, std::int64_t dateMs,
                        std::uint8_t box = phonesim::kSmsInbox, bool read = true) {
        auto lock = phone_.Store().Lock();
        phonesim::StoredSms message;
        message.number = number;
        message.text = text;
        message.date = dateMs;
        message.status = box;
        message.read = read;
        return phone_.Store().Section<phonesim::SmsSection>().Store(std::move(message)).id;
    }
    // Leaves only the given messages on the phone (before loading).
    void RemoveAllSms() {
        auto lock = phone_.Store().Lock();
        phone_.Store().Section<phonesim::SmsSection>().RemoveAll();
    }
    void RemoveAllMms() {
        auto lock = phone_.Store().Lock();
        auto& mms = phone_.Store().Section<phonesim::MmsSection>();
        std::vector<std::int64_t> ids;
        for (const auto& [id, message] : mms.Messages()) {
            ids.push_back(id);
        }
        for (const std::int64_t id : ids) {
            mms.Remove(id);
        }
    }
    // Loads contacts, SMS and MMS as the main window's loader does.
    void LoadPhoneData() {
        ASSERT_EQ(session_->GetContactSystem()->LoadSimpleAll(), 0);
        ASSERT_EQ(session_->GetShortMsgSystem()->ListAll(), 0);
        ASSERT_EQ(session_->GetMediaMsgSystem()->ListAll(), 0);
    }
};

}  // namespace vexa::messages::test
