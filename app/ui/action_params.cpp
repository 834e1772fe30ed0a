/*
 * Stores each key with a variant whose alternative index doubles as its type code. The setters
 * pass through Set, which adds an entry or grows a single value into a list; the typed getters go
 * through Get, which yields null unless the entry has exactly the asked type. Both rely on Find,
 * so a key occurs at most once. Copying, by constructor, assignment or Clone, duplicates the
 * entries.
 */
#include "app/ui/action_params.h"

#include <utility>

namespace {

constexpr std::size_t Index(ActionParamType type) {
    return static_cast<std::size_t>(type);
}

}  // namespace

ActionParams::ActionParams() = default;
ActionParams::~ActionParams() = default;
ActionParams::ActionParams(ActionParams&&) noexcept = default;
ActionParams& ActionParams::operator=(ActionParams&&) noexcept = default;

// Written out because unique_ptr entries cannot be copied; each Entry is duplicated on the heap,
// so the two bags share no entry.
ActionParams::ActionParams(const ActionParams& other) {
    entries_.reserve(other.entries_.size());
    for (const auto& entry : other.entries_) {
        entries_.push_back(std::make_unique<Entry>(*entry));
    }
}

ActionParams& ActionParams::operator=(const ActionParams& other) {
    if (this != &other) {
        // The copy is completed before the old entries are given up, so a failed allocation leaves
        // this bag unchanged.
        ActionParams copy(other);
        *this = std::move(copy);
    }
    return *this;
}

const ActionParams::Entry* ActionParams::Find(std::string_view key) const {
    for (const auto& entry : entries_) {
        if (entry->key == key) {
            return entry.get();
        }
    }
    return nullptr;
}

ActionParams::Entry* ActionParams::Find(std::string_view key) {
    return const_cast<Entry*>(std::as_const(*this).Find(key));
}

// Works on the code pair single and single + 1. SetInt("id", 5) adds an entry of type Int (1);
// SetInt("id", 7) turns it into IntList (2) with {5, 7}, and a further 9 gives {5, 7, 9}.
// SetString on that key then matches no branch and changes nothing.
template <ActionParamType Single, typename T>
void ActionParams::Set(std::string_view key, T&& value) {
    constexpr std::size_t single = Index(Single);
    constexpr std::size_t list = single + 1;
    Entry* entry = Find(key);
    if (!entry) {
        entries_.push_back(std::make_unique<Entry>(
            Entry{std::string(key), Value(std::in_place_index<single>, std::forward<T>(value))}));
    } else if (entry->value.index() == single) {
        // The earlier value must be moved out first, since emplace destroys what the variant
        // holds.
        auto earlier = std::move(std::get<single>(entry->value));
        auto& values = entry->value.template emplace<list>();
        values.push_back(std::move(earlier));
        values.push_back(std::forward<T>(value));
    } else if (entry->value.index() == list) {
        std::get<list>(entry->value).push_back(std::forward<T>(value));
    }
}

// get_if compares the variant's index with Code, so a missing key and an entry of another type
// both give null. The return type is deduced, so this body has to stand before the getters that
// use it.
template <ActionParamType Code>
const auto* ActionParams::Get(std::string_view key) const {
    const Entry* entry = Find(key);
    return entry ? std::get_if<Index(Code)>(&entry->value) : nullptr;
}

void ActionParams::SetInt(std::string_view key, std::int32_t value) {
    Set<ActionParamType::Int>(key, value);
}

void ActionParams::SetInt64(std::string_view key, std::int64_t value) {
    Set<ActionParamType::Int64>(key, value);
}

void ActionParams::SetTime(std::string_view key, const SYSTEMTIME& value) {
    Set<ActionParamType::Time>(key, value);
}

void ActionParams::SetAnsiString(std::string_view key, const char* text) {
    Set<ActionParamType::AnsiText>(key, std::string(text ? text : ""));
}

void ActionParams::SetString(std::string_view key, const wchar_t* text) {
    Set<ActionParamType::Text>(key, std::wstring(text ? text : L""));
}

void ActionParams::SetString(std::string_view key, const std::wstring& text) {
    Set<ActionParamType::Text>(key, std::wstring(text));
}

void ActionParams::SetBlob(std::string_view key, const void* data, std::int32_t size) {
    ActionBlob blob;
    // A negative size would put the end pointer before the start.
    if (data && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        blob.bytes.assign(bytes, bytes + size);
    }
    Set<ActionParamType::Blob>(key, std::move(blob));
}

void ActionParams::SetTriple(std::string_view key, std::uint8_t flag, const wchar_t* first,
                             const wchar_t* second) {
    ActionTriple triple{flag, first ? std::optional<std::wstring>(first) : std::nullopt,
                        second ? std::optional<std::wstring>(second) : std::nullopt};
    Set<ActionParamType::Triple>(key, std::move(triple));
}

ActionParamType ActionParams::GetType(std::string_view key) const {
    const Entry* entry = Find(key);
    // The index converts straight to the code; None means that the key is absent, as no setter
    // stores index 0.
    return entry ? static_cast<ActionParamType>(entry->value.index()) : ActionParamType::None;
}

bool ActionParams::HasValue(std::string_view key) const {
    return Find(key) != nullptr;
}

// A 0 may be the stored value, or stand for a missing key, another type or a list: after two
// SetInt calls with one key the answer is 0 and the values come from GetIntList. GetType tells the
// cases apart.
std::int32_t ActionParams::GetInt(std::string_view key) const {
    const auto* value = Get<ActionParamType::Int>(key);
    return value ? *value : 0;
}

std::int64_t ActionParams::GetInt64(std::string_view key) const {
    const auto* value = Get<ActionParamType::Int64>(key);
    return value ? *value : 0;
}

SYSTEMTIME ActionParams::GetTime(std::string_view key) const {
    const auto* value = Get<ActionParamType::Time>(key);
    return value ? *value : SYSTEMTIME{};
}

const char* ActionParams::GetAnsiString(std::string_view key) const {
    const auto* value = Get<ActionParamType::AnsiText>(key);
    return value ? value->c_str() : nullptr;
}

// Null means there is no single wide text under the key, while a stored empty text gives a pointer
// to an empty string.
const wchar_t* ActionParams::GetString(std::string_view key) const {
    const auto* value = Get<ActionParamType::Text>(key);
    return value ? value->c_str() : nullptr;
}

const ActionBlob* ActionParams::GetBlob(std::string_view key) const {
    return Get<ActionParamType::Blob>(key);
}

const ActionTriple* ActionParams::GetTriple(std::string_view key) const {
    return Get<ActionParamType::Triple>(key);
}

const std::vector<std::int32_t>* ActionParams::GetIntList(std::string_view key) const {
    return Get<ActionParamType::IntList>(key);
}

const std::vector<std::int64_t>* ActionParams::GetInt64List(std::string_view key) const {
    return Get<ActionParamType::Int64List>(key);
}

const std::vector<SYSTEMTIME>* ActionParams::GetTimeList(std::string_view key) const {
    return Get<ActionParamType::TimeList>(key);
}

const std::vector<std::string>* ActionParams::GetAnsiStringList(std::string_view key) const {
    return Get<ActionParamType::AnsiTextList>(key);
}

const std::vector<std::wstring>* ActionParams::GetStringList(std::string_view key) const {
    return Get<ActionParamType::TextList>(key);
}

const std::vector<ActionBlob>* ActionParams::GetBlobList(std::string_view key) const {
    return Get<ActionParamType::BlobList>(key);
}

const std::vector<ActionTriple>* ActionParams::GetTripleList(std::string_view key) const {
    return Get<ActionParamType::TripleList>(key);
}

std::unique_ptr<ActionParams> ActionParams::Clone() const {
    return std::make_unique<ActionParams>(*this);
}
