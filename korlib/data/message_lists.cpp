#include "korlib/data/message_lists.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "korlib/connect/phone_text.h"

namespace {

constexpr std::uint8_t kInbox = 1;
constexpr std::uint8_t kSent = 2;
constexpr std::uint8_t kDraft = 3;
constexpr std::uint8_t kOutbox = 4;
constexpr std::uint8_t kFailed = 5;

constexpr wchar_t kKeySeparator = L';';

// Sort keys. Each entry's key is a head of formatted fields, kept for all entries in one
// buffer, followed by the entry's text (the last field of both kinds of key), which is not
// copied:
//   conversation: number;year;month;day;hour;minute;second;milliseconds;day of week;id;
//                 status;read;text
//   draft:        year;month;day;hour;minute;second;day of week;number;id;text
// Year, month to second and milliseconds are padded with spaces to 4, 2 and 5 characters,
// so that their text order is their numeric order; the other numbers are not padded.
//
// Keys are compared as their UTF-16 code units would be. Each head is made once per sort as
// the big-endian bytes of its characters' ranks in that order, so that comparing two heads
// is one memcmp; only when one head is the start of the other (equal heads, or a number
// that holds a separator) do the keys go on into the texts, character by character.
class SortKeys {
  public:
    explicit SortKeys(std::size_t count) {
        heads_.reserve(count);
        bytes_.reserve(count * kTypicalHeadLength * kRankBytes);
    }

    void BeginHead() { start_ = bytes_.size(); }
    void Field(std::wstring_view value) {
        for (const wchar_t c : value) {
            PutRank(c);
        }
        PutRank(kKeySeparator);
    }
    void Field(std::int64_t value, int width = 0) {
        wchar_t digits[24];
        int n = 0;
        std::uint64_t magnitude =
            value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        do {
            digits[n++] = static_cast<wchar_t>(L'0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            digits[n++] = L'-';
        }
        for (int pad = width - n; pad > 0; --pad) {
            PutRank(L' ');
        }
        while (n > 0) {
            PutRank(digits[--n]);
        }
        PutRank(kKeySeparator);
    }
    void EndHead(std::wstring_view tail) {
        heads_.push_back({start_, bytes_.size() - start_, tail});
    }

    // >0 when key a comes after key b in text order.
    int Compare(std::size_t a, std::size_t b) const {
        const HeadSpan& x = heads_[a];
        const HeadSpan& y = heads_[b];
        const int order = std::memcmp(bytes_.data() + x.offset, bytes_.data() + y.offset,
                                      std::min(x.length, y.length));
        if (order != 0) {
            return order < 0 ? -1 : 1;
        }
        return CompareWhole(x, y);
    }

  private:
    // Number, date, id and the small fields.
    static constexpr std::size_t kTypicalHeadLength = 64;
    static constexpr std::size_t kRankBytes = 4;

    struct HeadSpan {
        std::size_t offset;
        std::size_t length;  // in bytes
        std::wstring_view tail;
    };

    // The ranks of a key: its head's, then its text's.
    class Cursor {
      public:
        Cursor(const std::string& bytes, const HeadSpan& head) : bytes_(bytes), head_(head) {}
        bool AtEnd() const { return at_ >= head_.length && tailAt_ >= head_.tail.size(); }
        std::uint32_t Next() {
            if (at_ < head_.length) {
                const auto* rank =
                    reinterpret_cast<const unsigned char*>(bytes_.data()) + head_.offset + at_;
                at_ += kRankBytes;
                return static_cast<std::uint32_t>(rank[0]) << 24 |
                       static_cast<std::uint32_t>(rank[1]) << 16 |
                       static_cast<std::uint32_t>(rank[2]) << 8 | rank[3];
            }
            return Utf16Rank(head_.tail[tailAt_++]);
        }

      private:
        const std::string& bytes_;
        const HeadSpan& head_;
        std::size_t at_ = 0;
        std::size_t tailAt_ = 0;
    };

    // A character of the basic plane above the surrogates sorts after every supplementary
    // character, as its UTF-16 code unit does.
    static std::uint32_t Utf16Rank(wchar_t c) {
        const auto unit = static_cast<std::uint32_t>(c);
        return unit >= 0xE000 && unit <= 0xFFFF ? unit + 0x110000 : unit;
    }

    void PutRank(wchar_t c) {
        const std::uint32_t rank = Utf16Rank(c);
        const char bytes[kRankBytes] = {static_cast<char>(rank >> 24),
                                        static_cast<char>(rank >> 16), static_cast<char>(rank >> 8),
                                        static_cast<char>(rank)};
        bytes_.append(bytes, kRankBytes);
    }

    int CompareWhole(const HeadSpan& a, const HeadSpan& b) const {
        Cursor x(bytes_, a);
        Cursor y(bytes_, b);
        while (!x.AtEnd() && !y.AtEnd()) {
            const std::uint32_t cx = x.Next();
            const std::uint32_t cy = y.Next();
            if (cx != cy) {
                return cx < cy ? -1 : 1;
            }
        }
        return x.AtEnd() ? (y.AtEnd() ? 0 : -1) : 1;
    }

    std::string bytes_;
    std::vector<HeadSpan> heads_;
    std::size_t start_ = 0;
};

// Orders the entries by their keys, descending; entries with equal keys keep their order.
template <typename Entry>
void SortByKeys(std::vector<Entry>& entries, const SortKeys& keys) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys.Compare(a, b) > 0; });
    std::vector<Entry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(entries[i]));
    }
    entries.swap(sorted);
}

}  // namespace

SharedText StrippedNumber(const SharedText& number) {
    std::wstring stripped(number.View());
    StripPhoneNumberPrefix(stripped);
    return stripped.size() == number.size() ? number : SharedText(stripped);
}

std::uint32_t MsgInfoStatusOf(std::uint8_t box) {
    switch (box) {
        case kInbox:
            return kMsgInfoReceived;
        case kOutbox:
        case kFailed:
            return kMsgInfoWaitingOrFailed;
        default:
            return kMsgInfoSent;
    }
}

MessageLists::Entry MessageLists::EntryOf(const MessageSummary& message) {
    Entry entry;
    entry.number = message.number;
    entry.id = message.id;
    entry.text = message.text;
    entry.read = message.read;
    entry.status = MsgInfoStatusOf(message.box);
    entry.date = message.date;
    return entry;
}

MSGINFO MessageLists::InfoOf(const Entry& entry) const {
    MSGINFO info;
    info.type = kind_;
    info.number = entry.number.View();
    info.id = entry.id;
    info.text = entry.text.View();
    info.read = entry.read;
    info.status = entry.status;
    info.date = entry.date;
    return info;
}

MessageLists::List* MessageLists::ListOf(std::uint8_t box) {
    switch (box) {
        case kInbox:
        case kSent:
        case kOutbox:
        case kFailed:
            return &conversations_;
        case kDraft:
            return &drafts_;
        default:
            return nullptr;
    }
}

void MessageLists::SortConversations(List& list) {
    SortKeys keys(list.entries.size());
    for (const Entry& entry : list.entries) {
        const SYSTEMTIME& date = entry.date;
        keys.BeginHead();
        keys.Field(entry.number.View());
        keys.Field(date.wYear, 4);
        keys.Field(date.wMonth, 2);
        keys.Field(date.wDay, 2);
        keys.Field(date.wHour, 2);
        keys.Field(date.wMinute, 2);
        keys.Field(date.wSecond, 2);
        keys.Field(date.wMilliseconds, 5);
        keys.Field(date.wDayOfWeek);
        keys.Field(static_cast<std::int64_t>(entry.id));
        keys.Field(entry.status);
        keys.Field(entry.read);
        keys.EndHead(entry.text.View());
    }
    SortByKeys(list.entries, keys);
    list.sorted = true;
}

void MessageLists::SortDrafts(List& list) {
    SortKeys keys(list.entries.size());
    for (const Entry& entry : list.entries) {
        const SYSTEMTIME& date = entry.date;
        keys.BeginHead();
        keys.Field(date.wYear, 4);
        keys.Field(date.wMonth, 2);
        keys.Field(date.wDay, 2);
        keys.Field(date.wHour, 2);
        keys.Field(date.wMinute, 2);
        keys.Field(date.wSecond, 2);
        keys.Field(date.wDayOfWeek);
        keys.Field(entry.number.View());
        keys.Field(static_cast<std::int64_t>(entry.id));
        keys.EndHead(entry.text.View());
    }
    SortByKeys(list.entries, keys);
    list.sorted = true;
}

void MessageLists::Build(std::vector<MessageSummary> messages) {
    Clear();
    for (const MessageSummary& message : messages) {
        if (List* list = ListOf(message.box)) {
            list->entries.push_back(EntryOf(message));
        }
    }
    messages = {};
    SortConversations(conversations_);
    SortDrafts(drafts_);
}

void MessageLists::Add(const MessageSummary& message) {
    if (List* list = ListOf(message.box)) {
        list->entries.push_back(EntryOf(message));
        list->sorted = false;
    }
}

void MessageLists::Refresh(std::uint64_t previousId, const MessageSummary& message) {
    SettleBoth();
    for (List* list : {&conversations_, &drafts_}) {
        auto& entries = list->entries;
        const auto found =
            std::find_if(entries.begin(), entries.end(),
                         [previousId](const Entry& e) { return e.id == previousId; });
        if (found == entries.end()) {
            continue;
        }
        List* target = ListOf(message.box);
        if (target == list) {
            *found = EntryOf(message);
        } else {
            entries.erase(found);
            if (target) {
                target->entries.push_back(EntryOf(message));
                target->sorted = false;
            }
        }
        list->sorted = false;
        return;
    }
}

void MessageLists::Remove(std::uint64_t id, std::uint8_t box) {
    if (List* list = ListOf(box)) {
        ++list->removals[id];
    }
}

void MessageLists::RemoveAll(const std::vector<std::pair<std::uint64_t, std::uint8_t>>& removed) {
    for (const auto& [id, box] : removed) {
        Remove(id, box);
    }
}

void MessageLists::Settle(List& list) {
    if (list.removals.empty()) {
        return;
    }
    // Removing the first entry of an id n times removes its first n entries.
    const std::size_t erased = std::erase_if(list.entries, [&list](const Entry& entry) {
        const auto found = list.removals.find(entry.id);
        if (found == list.removals.end() || found->second == 0) {
            return false;
        }
        --found->second;
        return true;
    });
    list.removals = {};
    if (erased != 0) {
        list.sorted = false;
    }
}

void MessageLists::SettleBoth() {
    Settle(conversations_);
    Settle(drafts_);
}

void MessageLists::Clear() {
    conversations_ = List{};
    drafts_ = List{};
}

void MessageLists::AppendCopies(List& list, MsgInfoList& out) const {
    for (const Entry& entry : list.entries) {
        out.push_back(InfoOf(entry));
    }
}

void MessageLists::CopyConversations(MsgInfoList& out) {
    Settle(conversations_);
    if (!conversations_.sorted) {
        SortConversations(conversations_);
    }
    AppendCopies(conversations_, out);
}

void MessageLists::CopyDrafts(MsgInfoList& out) {
    Settle(drafts_);
    if (!drafts_.sorted) {
        SortDrafts(drafts_);
    }
    AppendCopies(drafts_, out);
}

int MessageLists::ConversationCount() {
    Settle(conversations_);
    return static_cast<int>(conversations_.entries.size());
}

int MessageLists::DraftCount() {
    Settle(drafts_);
    return static_cast<int>(drafts_.entries.size());
}

std::vector<std::uint64_t> MessageLists::MarkConversationRead(std::wstring_view number, bool read) {
    Settle(conversations_);
    const std::uint32_t wanted = read ? 1 : 0;
    std::vector<std::uint64_t> changed;
    for (Entry& entry : conversations_.entries) {
        if (entry.number != number) {
            // In key order a number's entries stand together: past them, nothing is left.
            if (conversations_.sorted && !changed.empty()) {
                break;
            }
            continue;
        }
        if (entry.read != wanted) {
            entry.read = wanted;
            changed.push_back(entry.id);
        }
    }
    return changed;
}
