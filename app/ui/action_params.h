// The bag of named, typed values that travels with a posted action. The poster fills it,
// the action bus copies it, and the handler reads its copy by key.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/win_types.h"

// Type codes of an entry; the list code of a kind is always its single code plus one.
enum class ActionParamType : std::uint8_t {
    None = 0,  // no entry with the key
    Int = 1,
    IntList = 2,
    Int64 = 3,
    Int64List = 4,
    Time = 5,
    TimeList = 6,
    AnsiText = 7,
    AnsiTextList = 8,
    Text = 9,
    TextList = 10,
    Blob = 11,
    BlobList = 12,
    Triple = 13,
    TripleList = 14,
};

// A block of bytes; an empty block stands for a null block.
struct ActionBlob {
    std::vector<std::uint8_t> bytes;

    bool operator==(const ActionBlob&) const = default;
};

// A flag with two wide texts, either of which may be absent.
struct ActionTriple {
    std::uint8_t flag = 0;
    std::optional<std::wstring> first;
    std::optional<std::wstring> second;

    bool operator==(const ActionTriple&) const = default;
};

class ActionParams {
  public:
    ActionParams();
    ~ActionParams();
    ActionParams(const ActionParams& other);  // deep copy
    ActionParams& operator=(const ActionParams& other);
    ActionParams(ActionParams&&) noexcept;
    ActionParams& operator=(ActionParams&&) noexcept;

    // Setting a key that holds a value of the same kind turns the entry into a list (the
    // earlier value first); a key that holds another kind keeps its entry and the new value
    // is dropped. Keys compare byte by byte, case-sensitively.
    void SetInt(std::string_view key, std::int32_t value);
    void SetInt64(std::string_view key, std::int64_t value);
    void SetTime(std::string_view key, const SYSTEMTIME& value);
    // A null text is stored as the empty text.
    void SetAnsiString(std::string_view key, const char* text);
    void SetString(std::string_view key, const wchar_t* text);
    void SetString(std::string_view key, const std::wstring& text);
    // A null block or a size below 1 is stored as an empty block.
    void SetBlob(std::string_view key, const void* data, std::int32_t size);
    // Null texts stay absent.
    void SetTriple(std::string_view key, std::uint8_t flag, const wchar_t* first,
                   const wchar_t* second);

    ActionParamType GetType(std::string_view key) const;
    bool HasValue(std::string_view key) const;

    // Each getter answers only for an entry of its own type code: 0, an all-zero time or
    // null otherwise (also once the entry has become a list). Returned pointers are owned
    // by the bag and stay valid until the entry changes or the bag is destroyed.
    std::int32_t GetInt(std::string_view key) const;
    std::int64_t GetInt64(std::string_view key) const;
    SYSTEMTIME GetTime(std::string_view key) const;
    const char* GetAnsiString(std::string_view key) const;
    const wchar_t* GetString(std::string_view key) const;
    const ActionBlob* GetBlob(std::string_view key) const;
    const ActionTriple* GetTriple(std::string_view key) const;

    const std::vector<std::int32_t>* GetIntList(std::string_view key) const;
    const std::vector<std::int64_t>* GetInt64List(std::string_view key) const;
    const std::vector<SYSTEMTIME>* GetTimeList(std::string_view key) const;
    const std::vector<std::string>* GetAnsiStringList(std::string_view key) const;
    const std::vector<std::wstring>* GetStringList(std::string_view key) const;
    const std::vector<ActionBlob>* GetBlobList(std::string_view key) const;
    const std::vector<ActionTriple>* GetTripleList(std::string_view key) const;

    // A new bag with deep copies of every entry, in the same order.
    std::unique_ptr<ActionParams> Clone() const;

  private:
    // Alternative index == type code, so the entry carries no separate type field.
    using Value =
        std::variant<std::monostate, std::int32_t, std::vector<std::int32_t>, std::int64_t,
                     std::vector<std::int64_t>, SYSTEMTIME, std::vector<SYSTEMTIME>, std::string,
                     std::vector<std::string>, std::wstring, std::vector<std::wstring>, ActionBlob,
                     std::vector<ActionBlob>, ActionTriple, std::vector<ActionTriple>>;
    struct Entry {
        std::string key;
        Value value;
    };

    const Entry* Find(std::string_view key) const;
    Entry* Find(std::string_view key);
    template <ActionParamType Single, typename T>
    void Set(std::string_view key, T&& value);
    template <ActionParamType Code>
    const auto* Get(std::string_view key) const;

    // Entries live on the heap so that pointers handed out stay put while keys are added.
    std::vector<std::unique_ptr<Entry>> entries_;
};
