// vexa::CallRecord: one call of the phone's call history. Text getters return views into
// the record, valid until the same field is set again or the record is destroyed; setters
// copy, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "platform/base/win_types.h"

namespace vexa {

struct CallRecordFields;

class KORLIB_API CallRecord {
  public:
    enum CallType : int {
        call_unknown = 0,
        call_incoming = 1,
        call_outgoing = 2,
        call_missed = 3,
        call_type4 = 4,
        // Some phones mark missed calls with 5; GetType reports them as call_missed.
        call_missed_other = 5,
    };

    // The number's type within its contact, in the codes of vexa::PhoneType.
    enum CallLabel : int {
        label_custom = 0,
        label_home = 1,
        label_mobile = 2,
        label_work = 3,
        label_work_fax = 4,
        label_home_fax = 5,
        label_pager = 6,
        label_other = 7,
    };

    CallRecord();
    ~CallRecord();
    CallRecord(const CallRecord&) = delete;
    CallRecord& operator=(const CallRecord&) = delete;

    // The phone's id, 0 while the call is not stored on the phone.
    std::uint64_t GetId() const;
    void SetId(std::uint64_t id);
    bool IsTransient() const;

    // The other party's number.
    const wchar_t* GetNumber() const;
    void SetNumber(const wchar_t* number);

    // The start of the call: as local time, or as milliseconds since 1970-01-01 UTC.
    // GetDate is false only for a null out.
    bool GetDate(SYSTEMTIME* localTime) const;
    void SetDate(SYSTEMTIME localTime);
    std::int64_t GetDateLong() const;
    void SetDateLong(std::int64_t milliseconds);

    // The length of the call in seconds, as the phone reports it.
    std::uint32_t GetDuration() const;
    void SetDuration(std::uint32_t seconds);

    // call_missed for a stored call_missed_other; SetType keeps the value as given.
    CallType GetType() const;
    void SetType(CallType type);

    // The contact name of the number, when the phone knows one.
    const wchar_t* GetName() const;
    void SetName(const wchar_t* name);

    CallLabel GetNumberType() const;
    void SetNumberType(CallLabel type);
    // The number's custom label.
    const wchar_t* GetNumberLabel() const;
    void SetNumberLabel(const wchar_t* label);
    // Where the number is from, as the phone's number-location lookup names it.
    const wchar_t* GetNumberFrom() const;
    void SetNumberFrom(const wchar_t* location);

  private:
    friend struct CallRecordAccess;
    CallRecordFields* record_;
};

}  // namespace vexa
