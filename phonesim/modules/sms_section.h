// The simulated phone's short messages: what module 5 lists and changes, and where the phone
// puts a message it receives (the push face announces it to the PC).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "phonesim/phone_store.h"

namespace vexa::phonesim {

// Boxes of a short message, as the phone numbers them.
enum SmsBox : std::uint8_t {
    kSmsInbox = 1,
    kSmsSent = 2,
    kSmsDraft = 3,
    kSmsOutbox = 4,
    kSmsFailed = 5,
};

struct StoredSms {
    std::int64_t id = 0;
    std::int64_t date = 0;  // milliseconds since 1970-01-01 00:00 UTC
    bool read = true;
    std::uint8_t status = kSmsDraft;
    std::uint8_t storage = 1;  // 1 the phone, 2 and 3 the SIM cards
    std::string number;        // UTF-8
    std::string text;          // UTF-8

    bool operator==(const StoredSms&) const = default;
};

class SmsSection final : public StoreSection {
  public:
    static constexpr const char* kName = "sms";

    // Every message, by id.
    const std::map<std::int64_t, StoredSms>& Messages() const { return messages_; }
    StoredSms* Find(std::int64_t id);

    // Keeps the message under a new id (its own is ignored) and returns the stored copy.
    const StoredSms& Store(StoredSms message);
    // Replaces the stored message of the same id; false when there is none.
    bool Replace(const StoredSms& message);
    bool Remove(std::int64_t id);
    void RemoveAll();

    // A message the phone has just received from `number`: unread, in the inbox, dated
    // `date` (milliseconds since 1970 UTC; 0: now). Returns the stored copy, id included, for
    // the push that announces it.
    const StoredSms& Receive(std::string number, std::string text, std::int64_t date = 0);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    // About 3000 messages in 300 conversations, a few of them drafts, waiting or failed.
    void FillSample(std::uint32_t seed) override;

  private:
    std::map<std::int64_t, StoredSms> messages_;
    std::int64_t nextId_ = 1;
};

// Milliseconds since 1970-01-01 00:00 UTC, now.
std::int64_t NowMilliseconds();

}  // namespace vexa::phonesim
