// MessageCache: what a message system holds of the phone's messages: the messages it owns,
// in the order they arrived, with the loaded flag, and their conversation and draft lists.
// One lock guards all of it, so that a message the phone pushes can join while other threads
// read; it is held only for the change or read at hand, never across a request to the phone.
//
// Message is vexa::ShortMsg or vexa::MMS; SummarizeMessage(const Message&) and
// BoxOf(const Message&), found in the message's namespace, give what the lists take of one
// and the box that places it.
//
// Pointers handed out stay valid until that message is erased or the cache is cleared or
// replaced; callers keep changes of one system to one thread at a time, as for every data
// system, while additions may come from any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "korlib/data/message_lists.h"

template <typename Message>
class MessageCache {
  public:
    explicit MessageCache(std::uint32_t kind) : kind_(kind), lists_(kind) {}

    int Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(messages_.size());
    }
    // Null for an index outside the cache.
    Message* At(int i) const {
        std::lock_guard lock(mutex_);
        return i >= 0 && static_cast<std::size_t>(i) < messages_.size() ? messages_[i].get()
                                                                        : nullptr;
    }
    bool Contains(const Message* message) const {
        std::lock_guard lock(mutex_);
        return Find(message) != messages_.end();
    }
    // True when every one of the messages is cached; one pass over the cache.
    bool ContainsAll(const std::vector<Message*>& messages) const {
        std::unordered_set<const Message*> wanted(messages.begin(), messages.end());
        std::lock_guard lock(mutex_);
        for (const auto& held : messages_) {
            if (wanted.empty()) {
                break;
            }
            wanted.erase(held.get());
        }
        return wanted.empty();
    }
    // The first cached message with the id, or null.
    Message* FindById(std::uint64_t id) const {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(messages_.begin(), messages_.end(),
                                        [id](const auto& held) { return held->GetId() == id; });
        return found != messages_.end() ? found->get() : nullptr;
    }
    // FindById of each id, in one pass over the cache.
    std::vector<Message*> FindByIds(const std::vector<std::uint64_t>& ids) const {
        std::unordered_map<std::uint64_t, Message*> first;
        first.reserve(ids.size());
        for (const std::uint64_t id : ids) {
            first.emplace(id, nullptr);
        }
        {
            std::lock_guard lock(mutex_);
            for (const auto& held : messages_) {
                const auto found = first.find(held->GetId());
                if (found != first.end() && !found->second) {
                    found->second = held.get();
                }
            }
        }
        std::vector<Message*> messages;
        messages.reserve(ids.size());
        for (const std::uint64_t id : ids) {
            messages.push_back(first.at(id));
        }
        return messages;
    }
    // The cached messages that pass the test, in cache order.
    template <typename Test>
    std::vector<Message*> Select(Test test) const {
        std::lock_guard lock(mutex_);
        std::vector<Message*> selected;
        for (const auto& held : messages_) {
            if (test(*held)) {
                selected.push_back(held.get());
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
        std::vector<std::unique_ptr<Message>> freed;
        {
            std::lock_guard lock(mutex_);
            freed.swap(messages_);
            lists_.Clear();
            loaded_ = false;
        }
    }

    // Takes the message over, gives it its list entry and returns it.
    Message* Add(std::unique_ptr<Message> message) {
        const MessageSummary summary = SummarizeMessage(*message);
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
        lists_.Add(summary);
        return messages_.back().get();
    }
    // Add of each message that is not cached yet, in order and once each, with the entry
    // summarized when it was read back; one pass over the cache.
    void AddMissing(std::vector<std::pair<Message*, MessageSummary>> messages) {
        std::unordered_set<const Message*> given;
        for (const auto& [message, summary] : messages) {
            given.insert(message);
        }
        std::lock_guard lock(mutex_);
        std::unordered_set<const Message*> cached;
        for (const auto& held : messages_) {
            if (given.contains(held.get())) {
                cached.insert(held.get());
            }
        }
        for (auto& [message, summary] : messages) {
            if (cached.insert(message).second) {
                messages_.emplace_back(message);
                lists_.Add(summary);
            }
        }
    }
    // Removes the message's list entry (found by its id in the list of its box) and frees
    // it; false when it is not cached.
    bool Erase(const Message* message) {
        std::unique_ptr<Message> freed;
        std::lock_guard lock(mutex_);
        const auto found =
            std::find_if(messages_.begin(), messages_.end(),
                         [message](const auto& held) { return held.get() == message; });
        if (found == messages_.end()) {
            return false;
        }
        lists_.Remove(message->GetId(), BoxOf(*message));
        freed = std::move(*found);
        messages_.erase(found);
        return true;
    }
    // Erase, for each id in turn, of the first cached message with that id (ids not cached
    // are skipped), in one pass over the cache and one over each list.
    void EraseByIds(const std::vector<std::uint64_t>& ids) {
        std::unordered_map<std::uint64_t, std::size_t> left;
        for (const std::uint64_t id : ids) {
            ++left[id];
        }
        std::vector<std::unique_ptr<Message>> freed;
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::uint64_t, std::uint8_t>> entries;
        std::erase_if(messages_, [&](std::unique_ptr<Message>& held) {
            const auto found = left.find(held->GetId());
            if (found == left.end() || found->second == 0) {
                return false;
            }
            --found->second;
            entries.emplace_back(held->GetId(), BoxOf(*held));
            freed.push_back(std::move(held));
            return true;
        });
        lists_.RemoveAll(entries);
    }
    // After a write-back of a cached message: its entry, found by the id it had before,
    // takes its fields as they are now.
    void Refresh(const Message& message, std::uint64_t previousId) {
        const MessageSummary summary = SummarizeMessage(message);
        std::lock_guard lock(mutex_);
        lists_.Refresh(previousId, summary);
    }

    // How many messages are cached now: taken before a reload is requested, so that the
    // reload can tell which messages joined while it waited.
    std::size_t Mark() const {
        std::lock_guard lock(mutex_);
        return messages_.size();
    }
    // Replaces the cache by a reload's messages, in their order, builds the lists and sets
    // the loaded flag. Messages that joined after the mark (the phone pushed them while the
    // reload waited) stay, behind the reloaded ones, unless the reload holds their ids. The
    // old messages and lists are freed before the new lists are built, so that the two
    // caches are not held at once; readers wait for the new one meanwhile.
    void Replace(std::vector<std::unique_ptr<Message>> loaded, std::size_t mark) {
        std::unordered_set<std::uint64_t> loadedIds;
        loadedIds.reserve(loaded.size());
        for (const auto& message : loaded) {
            loadedIds.insert(message->GetId());
        }
        std::lock_guard lock(mutex_);
        std::vector<std::unique_ptr<Message>> joined;
        for (std::size_t i = std::min(mark, messages_.size()); i < messages_.size(); ++i) {
            if (!loadedIds.contains(messages_[i]->GetId())) {
                joined.push_back(std::move(messages_[i]));
            }
        }
        std::vector<std::unique_ptr<Message>>().swap(messages_);
        lists_.Clear();
        loadedIds = {};

        std::vector<MessageSummary> summaries;
        summaries.reserve(loaded.size());
        for (const auto& message : loaded) {
            summaries.push_back(SummarizeMessage(*message));
        }
        lists_.Build(std::move(summaries));
        for (auto& message : joined) {
            lists_.Add(SummarizeMessage(*message));
            loaded.push_back(std::move(message));
        }
        messages_ = std::move(loaded);
        loaded_ = true;
    }

    void CopyConversations(MsgInfoList& out) {
        std::lock_guard lock(mutex_);
        lists_.CopyConversations(out);
    }
    void CopyDrafts(MsgInfoList& out) {
        std::lock_guard lock(mutex_);
        lists_.CopyDrafts(out);
    }
    int ConversationCount() const {
        std::lock_guard lock(mutex_);
        return lists_.ConversationCount();
    }
    int DraftCount() const {
        std::lock_guard lock(mutex_);
        return lists_.DraftCount();
    }
    // See MessageLists::MarkConversationRead.
    std::vector<std::uint64_t> MarkConversationRead(std::wstring_view number, bool read) {
        std::lock_guard lock(mutex_);
        return lists_.MarkConversationRead(number, read);
    }

  private:
    auto Find(const Message* message) const {
        return std::find_if(messages_.begin(), messages_.end(),
                            [message](const auto& held) { return held.get() == message; });
    }

    const std::uint32_t kind_;
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Message>> messages_;
    MessageLists lists_;
    bool loaded_ = false;
};
