/*
 * Holds the short messages in a map keyed by id and hands out the ids. New messages, whether
 * stored, received or made as samples, go through Store, which takes the next number from nextId_;
 * Replace and Remove work on ids already given. Save writes the counter beside the messages and
 * Load restores both, so that numbering continues where it stopped. The section takes no lock of
 * its own, and the message handlers call it with the store's lock held.
 */
#include "phonesim/modules/sms_section.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "phonesim/modules/message_samples.h"

namespace vexa::phonesim {

// Wall-clock time, so it can jump when the system clock is set.
std::int64_t NowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

StoredSms* SmsSection::Find(std::int64_t id) {
    const auto found = messages_.find(id);
    // Map nodes stay in place, so the pointer survives the adding or removing of other messages
    // and ends with its own entry.
    return found != messages_.end() ? &found->second : nullptr;
}

const StoredSms& SmsSection::Store(StoredSms message) {
    message.id = nextId_++;
    // std::move is only a cast here: the id is read for the key before the assignment moves the
    // fields.
    return messages_[message.id] = std::move(message);
}

bool SmsSection::Replace(const StoredSms& message) {
    StoredSms* stored = Find(message.id);
    if (!stored) {
        return false;
    }
    *stored = message;
    return true;
}

bool SmsSection::Remove(std::int64_t id) {
    return messages_.erase(id) != 0;
}

void SmsSection::RemoveAll() {
    // nextId_ is left alone, so the ids of deleted messages are not given out again.
    messages_.clear();
}

const StoredSms& SmsSection::Receive(std::string number, std::string text, std::int64_t date) {
    StoredSms message;
    message.date = date != 0 ? date : NowMilliseconds();
    message.read = false;
    message.status = kSmsInbox;
    message.number = std::move(number);
    message.text = std::move(text);
    return Store(std::move(message));
}

void SmsSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    // The highest id held is not enough to restore the counter: if messages 1 to 5 were stored and
    // 5 was removed, the next id must still be 6.
    out["nextId"] = Json::Int64(nextId_);
    Json::Value& list = out["messages"] = Json::Value(Json::arrayValue);
    for (const auto& [id, message] : messages_) {
        Json::Value item;
        item["id"] = Json::Int64(message.id);
        item["date"] = Json::Int64(message.date);
        item["read"] = message.read;
        item["status"] = message.status;
        item["storage"] = message.storage;
        item["number"] = message.number;
        item["text"] = message.text;
        list.append(std::move(item));
    }
}

bool SmsSection::Load(const Json::Value& in) {
    if (!in.isObject() || !in["messages"].isArray()) {
        return false;
    }
    // Built aside, so a refused item leaves the present messages and counter as they were.
    std::map<std::int64_t, StoredSms> messages;
    std::int64_t nextId = in.get("nextId", 1).asInt64();
    for (const Json::Value& item : in["messages"]) {
        if (!item.isObject() || !item["id"].isIntegral()) {
            return false;
        }
        StoredSms message;
        message.id = item["id"].asInt64();
        message.date = item.get("date", 0).asInt64();
        message.read = item.get("read", true).asBool();
        message.status = static_cast<std::uint8_t>(item.get("status", kSmsDraft).asUInt());
        message.storage = static_cast<std::uint8_t>(item.get("storage", 1).asUInt());
        message.number = item.get("number", "").asString();
        message.text = item.get("text", "").asString();
        // Lifts the counter above the ids seen, so Store cannot overwrite a loaded message: a
        // saved nextId of 3 with a message 7 gives 8.
        nextId = std::max(nextId, message.id + 1);
        messages[message.id] = std::move(message);
    }
    messages_ = std::move(messages);
    nextId_ = nextId;
    return true;
}

void SmsSection::FillSample(std::uint32_t seed) {
    // The sample depends on the order of the draws below as much as on the seed; moving or adding
    // one changes the messages after it.
    SampleRandom random(seed);
    constexpr int kMessages = 3000;
    for (int i = 0; i < kMessages; ++i) {
        // Multiplying two draws favours low peer numbers: with 300 peers, draws of 30 and 150 give
        // 30 * 150 / 300 = 15.
        StoredSms message;
        // Some people write far more than others.
        const int peer = static_cast<int>(random.Below(kSamplePeers) * random.Below(kSamplePeers) /
                                          kSamplePeers);
        message.number = SamplePeerNumber(peer);
        message.date = random.Date();
        message.text = random.Text();
        // The limits are cumulative: 54 is an inbox message, 55 to 93 are sent, 94 to 96 drafts,
        // 97 waits in the outbox and 98 upwards failed.
        const std::uint32_t kind = random.Below(100);
        message.status = kind < 55   ? kSmsInbox
                         : kind < 94 ? kSmsSent
                         : kind < 97 ? kSmsDraft
                         : kind < 98 ? kSmsOutbox
                                     : kSmsFailed;
        // Received messages of the last weeks are partly unread.
        message.read = !(message.status == kSmsInbox &&
                         message.date > kSampleEndMs - 21LL * 24 * 3600 * 1000 && random.Below(2));
        Store(std::move(message));
    }
}

}  // namespace vexa::phonesim
