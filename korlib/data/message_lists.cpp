#include "korlib/data/message_lists.h"

#include <algorithm>
#include <numeric>
#include <utility>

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
class SortKeys {
  public:
    explicit SortKeys(std::size_t count) {
        heads_.reserve(count);
        text_.reserve(count * kTypicalHeadLength);
    }

    void BeginHead() { start_ = text_.size(); }
    void Field(std::wstring_view value) {
        text_.append(value);
        text_.push_back(kKeySeparator);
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
        text_.append(static_cast<std::size_t>(std::max(width - n, 0)), L' ');
        while (n > 0) {
            text_.push_back(digits[--n]);
        }
        text_.push_back(kKeySeparator);
    }
    void EndHead(const std::wstring& tail) {
        heads_.push_back({start_, text_.size() - start_, tail});
    }

    // >0 when key a comes after key b in text order.
    int Compare(std::size_t a, std::size_t b) const {
        Cursor x(HeadText(a), heads_[a].tail);
        Cursor y(HeadText(b), heads_[b].tail);
        while (!x.AtEnd() && !y.AtEnd()) {
            const std::uint32_t cx = Utf16Rank(x.Next());
            const std::uint32_t cy = Utf16Rank(y.Next());
            if (cx != cy) {
                return cx < cy ? -1 : 1;
            }
        }
        return x.AtEnd() ? (y.AtEnd() ? 0 : -1) : 1;
    }

  private:
    // Number, date, id and the small fields.
    static constexpr std::size_t kTypicalHeadLength = 64;

    struct HeadSpan {
        std::size_t offset;
        std::size_t length;
        std::wstring_view tail;
    };

    class Cursor {
      public:
        Cursor(std::wstring_view first, std::wstring_view second)
            : first_(first), second_(second) {}
        bool AtEnd() const { return at_ >= first_.size() + second_.size(); }
        wchar_t Next() {
            const wchar_t c = at_ < first_.size() ? first_[at_] : second_[at_ - first_.size()];
            ++at_;
            return c;
        }

      private:
        std::wstring_view first_;
        std::wstring_view second_;
        std::size_t at_ = 0;
    };

    // Keys are compared as their UTF-16 code units would be: a character of the basic plane
    // above the surrogates sorts after every supplementary character.
    static std::uint32_t Utf16Rank(wchar_t c) {
        const auto unit = static_cast<std::uint32_t>(c);
        return unit >= 0xE000 && unit <= 0xFFFF ? unit + 0x110000 : unit;
    }

    std::wstring_view HeadText(std::size_t i) const {
        return std::wstring_view(text_).substr(heads_[i].offset, heads_[i].length);
    }

    std::wstring text_;
    std::vector<HeadSpan> heads_;
    std::size_t start_ = 0;
};

// Orders the entries by their keys, descending; entries with equal keys keep their order.
void SortByKeys(std::vector<MSGINFO>& entries, const SortKeys& keys) {
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys.Compare(a, b) > 0; });
    std::vector<MSGINFO> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t i : order) {
        sorted.push_back(std::move(entries[i]));
    }
    entries.swap(sorted);
}

void AppendCopies(const std::vector<MSGINFO>& entries, MsgInfoList& out) {
    out.insert(out.end(), entries.begin(), entries.end());
}

}  // namespace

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

MSGINFO MessageLists::EntryOf(MessageSummary message) const {
    MSGINFO entry;
    entry.type = kind_;
    entry.number = std::move(message.number);
    entry.id = message.id;
    entry.text = std::move(message.text);
    entry.read = message.read;
    entry.status = MsgInfoStatusOf(message.box);
    entry.date = message.date;
    return entry;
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
    for (const MSGINFO& entry : list.entries) {
        const SYSTEMTIME& date = entry.date;
        keys.BeginHead();
        keys.Field(entry.number);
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
        keys.EndHead(entry.text);
    }
    SortByKeys(list.entries, keys);
    list.sorted = true;
}

void MessageLists::SortDrafts(List& list) {
    SortKeys keys(list.entries.size());
    for (const MSGINFO& entry : list.entries) {
        const SYSTEMTIME& date = entry.date;
        keys.BeginHead();
        keys.Field(date.wYear, 4);
        keys.Field(date.wMonth, 2);
        keys.Field(date.wDay, 2);
        keys.Field(date.wHour, 2);
        keys.Field(date.wMinute, 2);
        keys.Field(date.wSecond, 2);
        keys.Field(date.wDayOfWeek);
        keys.Field(entry.number);
        keys.Field(static_cast<std::int64_t>(entry.id));
        keys.EndHead(entry.text);
    }
    SortByKeys(list.entries, keys);
    list.sorted = true;
}

void MessageLists::Build(std::vector<MessageSummary> messages) {
    Clear();
    for (MessageSummary& message : messages) {
        if (List* list = ListOf(message.box)) {
            list->entries.push_back(EntryOf(std::move(message)));
        }
    }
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
    for (List* list : {&conversations_, &drafts_}) {
        auto& entries = list->entries;
        const auto found =
            std::find_if(entries.begin(), entries.end(),
                         [previousId](const MSGINFO& e) { return e.id == previousId; });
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
    List* list = ListOf(box);
    if (!list) {
        return;
    }
    auto& entries = list->entries;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [id](const MSGINFO& e) { return e.id == id; });
    if (found != entries.end()) {
        entries.erase(found);
        list->sorted = false;
    }
}

void MessageLists::Clear() {
    conversations_ = List{};
    drafts_ = List{};
}

void MessageLists::CopyConversations(MsgInfoList& out) {
    if (!conversations_.sorted) {
        SortConversations(conversations_);
    }
    AppendCopies(conversations_.entries, out);
}

void MessageLists::CopyDrafts(MsgInfoList& out) {
    if (!drafts_.sorted) {
        SortDrafts(drafts_);
    }
    AppendCopies(drafts_.entries, out);
}

std::vector<std::uint64_t> MessageLists::MarkConversationRead(std::wstring_view number, bool read) {
    const std::uint32_t wanted = read ? 1 : 0;
    std::vector<std::uint64_t> changed;
    for (MSGINFO& entry : conversations_.entries) {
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
