// vexa::ShortMsg: one short message as the phone stores it. Text getters return views into
// the message, valid until the same field is set again or the message is destroyed; setters
// copy, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"
#include "platform/base/win_types.h"

namespace vexa {

struct ShortMsgRecord;

class KORLIB_API ShortMsg {
  public:
    // The box the message is in.
    enum Status : std::int32_t {
        kInbox = 1,
        kSent = 2,
        kDraft = 3,
        kOutbox = 4,  // waiting to be sent
        kFailed = 5,
    };

    // A draft without id, read, storage byte 1, dated 1970-01-01 00:00 UTC.
    ShortMsg();
    ~ShortMsg();
    ShortMsg(const ShortMsg&) = delete;
    ShortMsg& operator=(const ShortMsg&) = delete;

    // The phone's id, 0 while the message is not stored on the phone.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);
    bool IsTransient() const;

    // The date as local time; the setter takes a local time and does not check it.
    SYSTEMTIME GetDate() const;
    bool SetDate(SYSTEMTIME localTime);
    // The date in milliseconds since 1970-01-01 00:00 UTC.
    std::uint64_t GetDateLong() const;
    void SetDateLong(std::uint64_t milliseconds);

    bool IsReaded() const;
    void SetReadStatus(bool read);

    Status GetStatus() const;
    bool SetStatus(Status status);

    // The other party's number.
    const wchar_t* GetNumber() const;
    bool SetNumber(const wchar_t* number);

    const wchar_t* GetMessageW() const;
    bool SetMessage(const wchar_t* text);

    // The storage byte; it also chooses the SIM that sends the message (1 default, 2 the
    // first SIM, 3 the second).
    std::uint8_t GetStorage() const;
    void SetSendUseSim(std::uint8_t storage);

    // Writes the message's record; returns the bytes written.
    std::uint32_t Serialize(ISerializeStream* stream);
    // Reads a record into the message: id, date, read flag, status, number and text (the
    // storage byte is not taken). False, with the message unchanged, when the record is
    // incomplete.
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct ShortMsgAccess;
    ShortMsgRecord* record_;
};

}  // namespace vexa
