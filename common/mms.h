// vexa::MMS: one multimedia message as the phone stores it. The phone lists the headers
// (subject, sender, recipients, date) of every message and hands out a message's body, the
// encoded message, on request; the body is decoded into a message object of the MMS library
// (MediaMsg), which the MMS owns.
//
// Text getters return views into the message (or into its decoded object), valid until the
// same field is set again, the body is decoded anew or the message is destroyed; setters
// copy, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"
#include "platform/base/win_types.h"

class MediaMsg;

namespace vexa {

struct MMSRecord;

class KORLIB_API MMS {
  public:
    // A draft (box 3) marked read (status 1), without id or body, storage byte 1.
    MMS();
    // Frees the body, the decoded object and the texts.
    ~MMS();
    MMS(const MMS&) = delete;
    MMS& operator=(const MMS&) = delete;

    // The phone's id, 0 while the message is not stored on the phone.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);

    // Read state: 1 read, 2 unread (other values as the phone sends them).
    std::uint8_t GetStatus() const;
    void SetStatus(std::uint8_t status);
    // 1 inbox, 2 sent, 3 draft, 4 outbox, 5 failed.
    std::uint8_t GetBox() const;
    void SetBox(std::uint8_t box);
    // The storage byte, which also chooses the SIM that sends the message (1 default, 2 the
    // first SIM, 3 the second).
    std::uint64_t GetStorage() const;
    void SetStorage(std::uint8_t storage);

    // The body, the encoded message; null and 0 when there is none. SetAffix copies the
    // bytes (0 bytes: no body) and leaves the decoded object alone.
    const std::uint8_t* GetAffix() const;
    std::uint32_t GetAffixSize() const;
    void SetAffix(const std::uint8_t* data, std::uint32_t size);

    // The header texts the phone lists. The getters give the decoded object's texts once
    // the body is decoded.
    void SetSubject(const wchar_t* subject);
    void SetToAddress(const wchar_t* to);
    void SetFromAddress(const wchar_t* from);
    const wchar_t* GetSubject() const;
    const wchar_t* GetFromAddress() const;
    const wchar_t* GetToAddress() const;

    // The header date in milliseconds since 1970-01-01 00:00 UTC.
    void SetDate(std::uint64_t milliseconds);
    // As local time: the decoded object's date, else the header date when it is not 0, else
    // 1900-01-01 00:00:00.000 (a Monday).
    SYSTEMTIME GetDate() const;
    // The decoded object's date in seconds since 1970-01-01 00:00 UTC; 0 without one.
    std::int64_t GetTime() const;

    // The decoded object, owned by the MMS; null until the body has been decoded.
    MediaMsg* GetInnerObject() const;
    // Makes the body from a message object the caller composed and keeps owning; the MMS
    // then holds its own decoded copy. False when the object cannot be encoded or read back:
    // the MMS is then left without body and decoded object.
    bool SetInnerObject(MediaMsg* message);
    // Decodes the body; true at once when it is decoded already. False when there is no body
    // or it does not decode (the MMS then keeps its body and has no decoded object).
    bool Unpack();
    // Takes status, box and body of the other message (id, storage, header texts and date
    // stay) and decodes the body anew.
    void CopyFrom(const MMS* other);

    // The message record: id, status, box and body. Returns the bytes written.
    std::uint32_t Serialize(ISerializeStream* stream);
    // Reads a message record into id, status, box and body; false, with the message
    // unchanged, when it is incomplete.
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct MMSAccess;
    MMSRecord* record_;
};

}  // namespace vexa
