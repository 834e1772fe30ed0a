/*
 * Keeps encoded multimedia messages in a map ordered by id and derives their listed headers from
 * the bodies. Store hands each message to TakeBody, which reads the body and fills in a missing
 * date, and FillSample goes through Store as well. Load takes another path: it restores the
 * headers saved beside the body and does not parse them again. New ids come from nextId_, which
 * Save writes out and Load keeps above the ids it read.
 */
#include "phonesim/modules/mms_section.h"

#include <algorithm>
#include <utility>

#include "phonesim/modules/message_samples.h"
#include "phonesim/modules/sms_section.h"

namespace vexa::phonesim {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

std::string ToHex(const std::string& bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // The cast matters where char is signed: byte 0x8C would otherwise be negative and index
        // outside the table. It splits into 8 and 12, written as "8c".
        hex.push_back(kHexDigits[static_cast<std::uint8_t>(byte) >> 4]);
        hex.push_back(kHexDigits[static_cast<std::uint8_t>(byte) & 0x0F]);
    }
    return hex;
}

int HexValue(char digit) {
    // The search stops before the array's closing zero byte, so that byte is no digit; upper-case
    // letters give -1 too.
    const char* found = std::find(kHexDigits, kHexDigits + 16, digit);
    return found != kHexDigits + 16 ? static_cast<int>(found - kHexDigits) : -1;
}

// On failure bytes may hold the part decoded so far, so the caller must drop it, as Load does. An
// empty string is valid and gives an empty body.
bool FromHex(const std::string& hex, std::string& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<char>(high << 4 | low));
    }
    return true;
}

}  // namespace

StoredMms* MmsSection::Find(std::int64_t id) {
    const auto found = messages_.find(id);
    return found != messages_.end() ? &found->second : nullptr;
}

void MmsSection::TakeBody(StoredMms& message, std::string body) {
    message.body = std::move(body);
    if (!ReadMmsHeaders(message.body, message.headers)) {
        // Drops whatever a failed parse left behind, so an unreadable body is listed with blank
        // fields and the present time.
        message.headers = MmsHeaders{};
    }
    if (message.headers.date == 0) {
        message.headers.date = NowMilliseconds() / 1000;
    }
}

const StoredMms& MmsSection::Store(StoredMms message) {
    TakeBody(message, std::move(message.body));
    message.id = nextId_++;
    // Map nodes stay in place, so the returned reference survives later calls of Store, until the
    // message is removed or Load replaces the map.
    return messages_[message.id] = std::move(message);
}

bool MmsSection::Remove(std::int64_t id) {
    return messages_.erase(id) != 0;
}

void MmsSection::Save(Json::Value& out) const {
    out = Json::Value(Json::objectValue);
    out["nextId"] = Json::Int64(nextId_);
    Json::Value& list = out["messages"] = Json::Value(Json::arrayValue);
    for (const auto& [id, message] : messages_) {
        Json::Value item;
        item["id"] = Json::Int64(message.id);
        item["status"] = message.status;
        item["box"] = message.box;
        item["storage"] = message.storage;
        item["body"] = ToHex(message.body);
        item["subject"] = message.headers.subject;
        item["from"] = message.headers.from;
        item["to"] = message.headers.to;
        item["date"] = Json::Int64(message.headers.date);
        list.append(std::move(item));
    }
}

bool MmsSection::Load(const Json::Value& in) {
    if (!in.isObject() || !in["messages"].isArray()) {
        return false;
    }
    // Everything is gathered in locals and moved in at the end, so a false return leaves the
    // section as it was.
    std::map<std::int64_t, StoredMms> messages;
    std::int64_t nextId = in.get("nextId", 1).asInt64();
    for (const Json::Value& item : in["messages"]) {
        StoredMms message;
        if (!item.isObject() || !item["id"].isIntegral() ||
            !FromHex(item.get("body", "").asString(), message.body)) {
            return false;
        }
        message.id = item["id"].asInt64();
        message.status = static_cast<std::uint8_t>(item.get("status", kMmsRead).asUInt());
        message.box = static_cast<std::uint8_t>(item.get("box", kSmsDraft).asUInt());
        message.storage = static_cast<std::uint8_t>(item.get("storage", 1).asUInt());
        message.headers.subject = item.get("subject", "").asString();
        message.headers.from = item.get("from", "").asString();
        message.headers.to = item.get("to", "").asString();
        message.headers.date = item.get("date", 0).asInt64();
        // A saved nextId of 5 beside a message with id 9 gives 10, so Store does not reuse a
        // loaded id.
        nextId = std::max(nextId, message.id + 1);
        messages[message.id] = std::move(message);
    }
    messages_ = std::move(messages);
    nextId_ = nextId;
    return true;
}

void MmsSection::FillSample(std::uint32_t seed) {
    // Not the short messages' sequence: another seed for the same phone.
    SampleRandom random(seed * 2654435761u + 17);
    constexpr int kMessages = 60;
    for (int i = 0; i < kMessages; ++i) {
        const std::string peer = SamplePeerNumber(static_cast<int>(random.Below(kSamplePeers / 4)));
        StoredMms message;
        const std::uint32_t kind = random.Below(10);
        message.box = kind < 6 ? kSmsInbox : kind < 9 ? kSmsSent : kSmsDraft;
        message.status = message.box == kSmsInbox && random.Below(4) == 0 ? kMmsUnread : kMmsRead;
        MmsHeaders headers;
        headers.date = random.Date() / 1000;
        headers.subject = random.Below(3) == 0 ? "" : random.Text();
        (message.box == kSmsInbox ? headers.from : headers.to) = peer;
        // The headers member stays blank here because Store reads the headers back out of this
        // encoded body.
        message.body = EncodeTextMms(headers, random.Text());
        Store(std::move(message));
    }
}

}  // namespace vexa::phonesim
