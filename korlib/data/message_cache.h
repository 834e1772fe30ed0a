// MessageCache: what a message system holds of the phone's messages: the messages it owns,
// in the order they arrived, with the loaded flag, and their conversation and draft lists.
// One lock guards all of it, so that a message the phone pushes can join while other threads
// read; it is held only for the change or read at hand, never across a request to the phone.
//
// Message is vexa::ShortMsg or vexa::MMS; SummarizeMessage(const Message&) and
// BoxOf(const Message&), found in the message's namespace, give what the lists take of one
// and the box that places it.
//
// The messages are found by id and by address through indexes, so that finding and erasing
// a few of them costs what they are, whatever the cache holds: an erased message leaves a
// gap in the arrival order that the next read by position closes. A cached message's id
// changes only through the write-backs that Refresh reports.
//
// Pointers handed out stay valid until that message is erased or the cache is cleared or
// replaced; callers keep changes of one system to one thread at a time, as for every data
// system, while additions may come from any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korlib/data/message_lists.h"

template <typename Message>
class MessageCache {
  public:
    using Messages = std::vector<std::unique_ptr<Message>>;

    explicit MessageCache(std::uint32_t kind) : lists_(kind) {}

    int Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(arrivalOf_.size());
    }
    // Null for an index outside the cache.
    Message* At(int i) {
        std::lock_guard lock(mutex_);
        CloseGaps();
        return i >= 0 && static_cast<std::size_t>(i) < slots_.size() ? slots_[i].message.get()
                                                                     : nullptr;
    }
    bool Contains(const Message* message) const {
        std::lock_guard lock(mutex_);
        return arrivalOf_.contains(message);
    }
    // True when every one of the messages is cached.
    bool ContainsAll(const std::vector<Message*>& messages) const {
        std::lock_guard lock(mutex_);
        return std::all_of(messages.begin(), messages.end(),
                           [this](const Message* message) { return arrivalOf_.contains(message); });
    }
    // The first cached message with the id, or null.
    Message* FindById(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        return FirstWithId(id);
    }
    // FindById of each id.
    std::vector<Message*> FindByIds(const std::vector<std::uint64_t>& ids) const {
        std::lock_guard lock(mutex_);
        std::vector<Message*> messages;
        messages.reserve(ids.size());
        for (const std::uint64_t id : ids) {
            messages.push_back(FirstWithId(id));
        }
        return messages;
    }
    // The cached messages that pass the test, in cache order.
    template <typename Test>
    std::vector<Message*> Select(Test test) const {
        std::lock_guard lock(mutex_);
        std::vector<Message*> selected;
        for (const Slot& slot : slots_) {
            if (slot.message && test(*slot.message)) {
                selected.push_back(slot.message.get());
            }
        }
        return selected;
    }

    bool IsLoaded() const {
        std::lock_guard lock(mutex_);
        return loaded_;
    }
    void SetLoaded(bool loaded) {
        std::lock_guard lock(mutex_);
        loaded_ = loaded;
    }

    // Frees every message, empties the lists; the cache then counts as not loaded.
    void Clear() {
        std::vector<Slot> freed;
        {
            std::lock_guard lock(mutex_);
            freed.swap(slots_);
            Forget();
            lists_.Clear();
            loaded_ = false;
        }
    }

    // Takes the message over, gives it its list entry and returns it.
    Message* Add(std::unique_ptr<Message> message) {
        const MessageSummary summary = SummarizeMessage(*message);
        std::lock_guard lock(mutex_);
        Message* added = Append(std::move(message));
        lists_.Add(summary);
        return added;
    }
    // Add of each message that is not cached yet, in order and once each, with the entry
    // summarized when it was read back.
    void AddMissing(std::vector<std::pair<Message*, MessageSummary>> messages) {
        std::lock_guard lock(mutex_);
        for (auto& [message, summary] : messages) {
            if (!arrivalOf_.contains(message)) {
                Append(std::unique_ptr<Message>(message));
                lists_.Add(summary);
            }
        }
    }
    // Removes the message's list entry (found by its id in the list of its box) and frees
    // it; false when it is not cached.
    bool Erase(const Message* message) {
        std::unique_ptr<Message> freed;
        std::lock_guard lock(mutex_);
        const auto found = arrivalOf_.find(message);
        if (found == arrivalOf_.end()) {
            return false;
        }
        freed = Detach(found->second);
        return true;
    }
    // Erase, for each id in turn, of the first cached message with that id (ids not cached
    // are skipped).
    void EraseByIds(const std::vector<std::uint64_t>& ids) {
        std::vector<std::unique_ptr<Message>> freed;
        std::lock_guard lock(mutex_);
        for (const std::uint64_t id : ids) {
            const auto first = firstById_.find(id);
            if (first != firstById_.end()) {
                freed.push_back(Detach(first->second));
            }
        }
    }
    // After a write-back of a cached message: its entry, found by the id it had before,
    // takes its fields as they are now, and the message is found by its id as it is now.
    void Refresh(const Message& message, std::uint64_t previousId) {
        const MessageSummary summary = SummarizeMessage(message);
        std::lock_guard lock(mutex_);
        lists_.Refresh(previousId, summary);
        const auto found = arrivalOf_.find(&message);
        if (found != arrivalOf_.end() && previousId != message.GetId()) {
            ForgetId(previousId, found->second);
            NoteId(message.GetId(), found->second);
        }
    }

    // Where the cache stands now: taken before a reload is requested, so that the reload
    // can tell which messages joined while it waited.
    std::uint64_t Mark() const {
        std::lock_guard lock(mutex_);
        return nextArrival_;
    }
    // Replaces the cache by a reload's messages, in their order, builds the lists and sets
    // the loaded flag. Messages that joined after the mark (the phone pushed them while the
    // reload waited) stay, behind the reloaded ones, unless the reload holds their ids.
    void Replace(Messages loaded, std::uint64_t mark) {
        ReplaceWith(mark, [&loaded] { return std::optional<Messages>(std::move(loaded)); });
    }
    // Replace, with the messages that `decode` makes. The old messages and lists are freed
    // before it runs, so that the old and the new cache are not held at once; readers
    // wait for the new one meanwhile. When `decode` gives nothing, the cache keeps the
    // messages that joined after the mark only and counts as not loaded.
    void ReplaceWith(std::uint64_t mark, const std::function<std::optional<Messages>()>& decode) {
        std::lock_guard lock(mutex_);
        Messages joined;
        for (Slot& slot : slots_) {
            if (slot.message && slot.arrival >= mark) {
                joined.push_back(std::move(slot.message));
            }
        }
        std::vector<Slot>().swap(slots_);
        Forget();
        lists_.Clear();

        std::optional<Messages> loaded = decode();
        loaded_ = loaded.has_value();
        if (!loaded) {
            loaded.emplace();
        }
        std::vector<MessageSummary> summaries;
        summaries.reserve(loaded->size());
        slots_.reserve(loaded->size() + joined.size());
        arrivalOf_.reserve(loaded->size() + joined.size());
        firstById_.reserve(loaded->size() + joined.size());
        for (auto& message : *loaded) {
            summaries.push_back(SummarizeMessage(*message));
            Append(std::move(message));
        }
        loaded = std::nullopt;
        lists_.Build(std::move(summaries));
        std::erase_if(
            joined, [this](const auto& message) { return firstById_.contains(message->GetId()); });
        for (auto& message : joined) {
            lists_.Add(SummarizeMessage(*message));
            Append(std::move(message));
        }
    }

    void CopyConversations(MsgInfoList& out) {
        std::lock_guard lock(mutex_);
        lists_.CopyConversations(out);
    }
    void CopyDrafts(MsgInfoList& out) {
        std::lock_guard lock(mutex_);
        lists_.CopyDrafts(out);
    }
    int ConversationCount() {
        std::lock_guard lock(mutex_);
        return lists_.ConversationCount();
    }
    int DraftCount() {
        std::lock_guard lock(mutex_);
        return lists_.DraftCount();
    }
    // See MessageLists::MarkConversationRead.
    std::vector<std::uint64_t> MarkConversationRead(std::wstring_view number, bool read) {
        std::lock_guard lock(mutex_);
        return lists_.MarkConversationRead(number, read);
    }

  private:
    // A cached message, or the gap an erased one left, with its place in the arrival order.
    struct Slot {
        std::unique_ptr<Message> message;
        std::uint64_t arrival;
    };

    Message* Append(std::unique_ptr<Message> message) {
        const std::uint64_t arrival = nextArrival_++;
        Message* added = message.get();
        arrivalOf_.emplace(added, arrival);
        NoteId(added->GetId(), arrival);
        slots_.push_back({std::move(message), arrival});
        return added;
    }
    // Takes the message of that arrival out of the cache and its list entry away.
    std::unique_ptr<Message> Detach(std::uint64_t arrival) {
        Slot& slot = SlotOf(slots_, arrival);
        std::unique_ptr<Message> message = std::move(slot.message);
        lists_.Remove(message->GetId(), BoxOf(*message));
        ForgetId(message->GetId(), arrival);
        arrivalOf_.erase(message.get());
        ++gaps_;
        return message;
    }
    // The slot of a message that is cached.
    template <typename Slots>
    static auto& SlotOf(Slots& slots, std::uint64_t arrival) {
        return *std::lower_bound(
            slots.begin(), slots.end(), arrival,
            [](const Slot& slot, std::uint64_t wanted) { return slot.arrival < wanted; });
    }
    Message* FirstWithId(std::uint64_t id) const {
        const auto first = firstById_.find(id);
        return first != firstById_.end() ? SlotOf(slots_, first->second).message.get() : nullptr;
    }

    // The message of that arrival is found by the id.
    void NoteId(std::uint64_t id, std::uint64_t arrival) {
        const auto [first, added] = firstById_.try_emplace(id, arrival);
        if (!added) {
            first->second = std::min(first->second, arrival);
            const auto [repeats, counted] = repeatedIds_.try_emplace(id, 1);
            ++repeats->second;
        }
    }
    // The message of that arrival is no longer found by the id.
    void ForgetId(std::uint64_t id, std::uint64_t arrival) {
        const auto first = firstById_.find(id);
        if (first == firstById_.end()) {
            return;
        }
        const auto repeats = repeatedIds_.find(id);
        if (repeats == repeatedIds_.end()) {
            if (first->second == arrival) {
                firstById_.erase(first);
            }
            return;
        }
        if (--repeats->second == 1) {
            repeatedIds_.erase(repeats);
        }
        if (first->second == arrival) {
            // A repeated id: the next message that holds it comes first now.
            for (const Slot& slot : slots_) {
                if (slot.message && slot.arrival != arrival && slot.message->GetId() == id) {
                    first->second = slot.arrival;
                    break;
                }
            }
        }
    }
    void Forget() {
        arrivalOf_ = {};
        firstById_ = {};
        repeatedIds_ = {};
        gaps_ = 0;
    }
    void CloseGaps() {
        if (gaps_ != 0) {
            std::erase_if(slots_, [](const Slot& slot) { return !slot.message; });
            gaps_ = 0;
        }
    }

    mutable std::mutex mutex_;
    std::vector<Slot> slots_;  // in arrival order
    std::size_t gaps_ = 0;     // slots whose message was erased
    std::uint64_t nextArrival_ = 0;
    std::unordered_map<const Message*, std::uint64_t> arrivalOf_;
    // The arrival of the first message with each id, and how many hold an id held by more
    // than one.
    std::unordered_map<std::uint64_t, std::uint64_t> firstById_;
    std::unordered_map<std::uint64_t, std::size_t> repeatedIds_;
    MessageLists lists_;
    bool loaded_ = false;
};
