// The simulated phone's multimedia messages: what module 6 lists and changes. Each message
// keeps its body, the encoded message, and the headers the phone lists, read out of the body
// when it arrives.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "phonesim/modules/mms_pdu.h"
#include "phonesim/phone_store.h"

namespace vexa::phonesim {

// Read states of a multimedia message.
enum MmsReadState : std::uint8_t {
    kMmsRead = 1,
    kMmsUnread = 2,
};

struct StoredMms {
    std::int64_t id = 0;
    std::uint8_t status = kMmsRead;
    std::uint8_t box = 3;  // as a short message's: 1 inbox ... 5 failed
    std::uint8_t storage = 1;
    std::string body;  // the encoded message
    MmsHeaders headers;

    bool operator==(const StoredMms&) const = default;
};

class MmsSection final : public StoreSection {
  public:
    static constexpr const char* kName = "mms";

    const std::map<std::int64_t, StoredMms>& Messages() const { return messages_; }
    StoredMms* Find(std::int64_t id);

    // Keeps the message under a new id (its own is ignored), its headers read from its body
    // (a message without date is dated now), and returns the stored copy.
    const StoredMms& Store(StoredMms message);
    // A body that replaces another one brings its own headers.
    static void TakeBody(StoredMms& message, std::string body);
    bool Remove(std::int64_t id);

    void Save(Json::Value& out) const override;
    bool Load(const Json::Value& in) override;
    // A few dozen messages with the sample phone's peers, received, sent and drafts.
    void FillSample(std::uint32_t seed) override;

  private:
    std::map<std::int64_t, StoredMms> messages_;
    std::int64_t nextId_ = 1;
};

}  // namespace vexa::phonesim
