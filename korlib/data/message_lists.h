// MessageLists: the conversation list and the draft list that each message system keeps
// beside its cache. The conversation list holds an entry for every received, sent, waiting
// or failed message, the draft list one for every draft. Both are ordered by a key text made
// of the entry's fields, in descending text order: conversations come out grouped by number
// (numbers in descending text order), each number's newest message first; drafts newest
// first. The key texts decide the order only: entries keep their fields as they are, so
// nothing in a number or text can shift them.
//
// Loading sorts once; single changes (a new, pushed or sent message, a write-back, a delete)
// leave a list in arrival order until the next copy-out sorts it again. Entries share their
// number and text with the message they stand for. Deletes are noted and carried out
// together at the next read, so that deleting in many small steps costs what it deletes.
//
// Not locked: the cache that holds the lists takes its lock around them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <unordered_map>

#include "common/msg_info.h"
#include "korlib/data/shared_text.h"

// What the lists take of one message.
struct MessageSummary {
    // The box: 1 inbox, 2 sent, 3 draft, 4 outbox, 5 failed; any other value has no entry.
    std::uint8_t box = 0;
    // The other party, without carrier prefix.
    SharedText number;
    std::uint64_t id = 0;
    SharedText text;
    std::uint32_t read = 0;
    SYSTEMTIME date;  // local time
};

// The number without its carrier prefix; the same characters when it has none.
SharedText StrippedNumber(const SharedText& number);

class MessageLists {
  public:
    // kind: the MSGINFO::type of every entry (kMsgInfoShortMessage or kMsgInfoMediaMessage).
    explicit MessageLists(std::uint32_t kind) : kind_(kind) {}

    // Replaces both lists by the entries of the messages, given in arrival order, sorted.
    void Build(std::vector<MessageSummary> messages);
    // Appends the entry of a message just taken into the cache.
    void Add(const MessageSummary& message);
    // After a write-back: the first entry with the id the message had before gets the
    // message's fields, in the list its box now places it in (a message that left the drafts
    // moves to the conversations and back). No entry with that id: nothing changes.
    void Refresh(std::uint64_t previousId, const MessageSummary& message);
    // After a delete: removes the first entry with the id from the list of the box.
    void Remove(std::uint64_t id, std::uint8_t box);
    // Remove of each (id, box) in turn.
    void RemoveAll(const std::vector<std::pair<std::uint64_t, std::uint8_t>>& removed);
    void Clear();

    // Append copies of the entries, in key order, to the caller's list.
    void CopyConversations(MsgInfoList& out);
    void CopyDrafts(MsgInfoList& out);
    int ConversationCount();
    int DraftCount();

    // Sets the read field (1 or 0) of every conversation entry of exactly that number that
    // differs from it, in list order; returns the ids of the entries changed.
    std::vector<std::uint64_t> MarkConversationRead(std::wstring_view number, bool read);

  private:
    struct Entry {
        SharedText number;
        SharedText text;
        std::uint64_t id = 0;
        std::uint32_t read = 0;
        std::uint32_t status = 0;
        SYSTEMTIME date;
    };
    struct List {
        std::vector<Entry> entries;
        bool sorted = false;
        // Removals not carried out yet: how many first entries of each id go.
        std::unordered_map<std::uint64_t, std::size_t> removals;
    };

    static Entry EntryOf(const MessageSummary& message);
    MSGINFO InfoOf(const Entry& entry) const;
    // The list a box places its entry in; null for a box without entries.
    List* ListOf(std::uint8_t box);
    // Carries out the removals noted for the list.
    static void Settle(List& list);
    void SettleBoth();
    static void SortConversations(List& list);
    static void SortDrafts(List& list);
    void AppendCopies(List& list, MsgInfoList& out) const;

    std::uint32_t kind_;
    List conversations_;
    List drafts_;
};

// The MSGINFO::status of a message in the box.
std::uint32_t MsgInfoStatusOf(std::uint8_t box);
