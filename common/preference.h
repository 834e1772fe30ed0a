// vexa::Preference: one setting of the phone, a kind number chosen by the phone and a list
// of typed values (vexa::PreferenceValue). Text getters return views into the object, valid
// until the same field is set again or the object is destroyed; setters copy, and a null
// text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"

namespace vexa {

struct PreferenceValueFields;
struct PreferenceFields;

class KORLIB_API PreferenceValue {
  public:
    // Which field carries the value.
    enum ValueType : std::uint32_t {
        value_none = 0,  // not valid on the wire
        value_byte = 1,
        value_int = 2,
        value_string = 3,
        value_blob = 4,
        value_long = 5,
        value_bool = 6,
    };

    PreferenceValue();
    ~PreferenceValue();
    PreferenceValue(const PreferenceValue&) = delete;
    PreferenceValue& operator=(const PreferenceValue&) = delete;

    // The number of the value within its setting; 0 is not valid on the wire.
    std::uint32_t GetId() const;
    void SetId(std::uint32_t id);
    std::uint32_t GetValueType() const;
    void SetValueType(std::uint32_t type);

    std::uint8_t GetByteValue() const;
    void SetByteValue(std::uint8_t value);
    std::uint32_t GetIntValue() const;
    void SetIntValue(std::uint32_t value);
    std::uint64_t GetLongValue() const;
    void SetLongValue(std::uint64_t value);
    bool GetBoolValue() const;
    void SetBoolValue(bool value);
    const wchar_t* GetStringValue() const;
    void SetStringValue(const wchar_t* value);
    // Null and 0 while there is no block. SetBlobValue copies a non-empty block and
    // otherwise empties the value.
    const unsigned char* GetBlobValue() const;
    std::uint32_t GetBlobValueSize() const;
    void SetBlobValue(const unsigned char* bytes, std::uint32_t size);

  private:
    friend struct PreferenceAccess;
    PreferenceValueFields* record_;
};

class KORLIB_API Preference {
  public:
    Preference();
    // Frees the values.
    ~Preference();
    Preference(const Preference&) = delete;
    Preference& operator=(const Preference&) = delete;

    // The setting's kind.
    std::int32_t GetType() const;
    void SetType(std::int32_t kind);

    int GetValueCount() const;
    // Null for an index outside the values; the value belongs to the setting.
    PreferenceValue* GetValueItem(int i) const;
    // Appends a deep copy of the value (nothing for null).
    void AddSubValueItem(const PreferenceValue* value);
    // Frees every value.
    void ClearSetValueList();

  private:
    friend struct PreferenceAccess;
    PreferenceFields* record_;
};

}  // namespace vexa
