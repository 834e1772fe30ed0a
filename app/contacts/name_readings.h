// How the contact search matches a typed query against a name through its pinyin readings,
// with each name's readings taken from the pinyin library once and kept, so that a keystroke
// costs no library call per name. A name matches when the query is contained in some choice
// of the characters' first letters, when some choice of full readings joined together holds
// the query first at the start of a reading it covers whole, or when the name itself holds
// the query. Choices are never listed one by one: every test follows the set of places the
// query can have reached after each character, so a long name of polyphonic characters costs
// no more than its length times the query's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace contact_search {

// One piece of a reading string: its non-empty readings, and whether it also had an empty one.
struct ReadingPiece {
    std::vector<std::wstring> readings;
    bool hasEmpty = false;
};

// A name with its readings, prepared once.
struct NameReadings {
    std::wstring name;
    // The pieces of the first-letter string that offer at least one reading.
    std::vector<ReadingPiece> heads;
    // The full readings of each character that has any, in character order.
    std::vector<std::vector<std::wstring>> readings;

    static NameReadings Of(const std::wstring& name);
};

// One query, prepared for matching many names: its failure function and the state sets that
// every match reuses. Not for use by two threads at once.
class QueryMatcher {
  public:
    explicit QueryMatcher(std::wstring query);

    // The query is contained in some choice of first letters, as the pinyin library's
    // first-letter match of type "contains" answers.
    bool HeadsContain(const std::vector<ReadingPiece>& heads);
    // For some choice of full readings joined together, the first occurrence of the query
    // starts where a reading starts and is at least as long as that reading. False for an
    // empty query and for a name without readings.
    bool JoinedReadingsMatch(const std::vector<std::vector<std::wstring>>& readings);
    // The three tests above in order: first letters, full readings (named only), the name
    // itself (a plain, case-sensitive substring).
    bool Matches(const NameReadings& name);

    const std::wstring& Query() const { return query_; }

  private:
    // A set of states 0..size-1 with its members listed.
    class StateSet {
      public:
        explicit StateSet(std::size_t size) : in_(size, false) {}
        void Add(std::size_t state);
        void Clear();
        const std::vector<std::size_t>& List() const { return list_; }
        bool Empty() const { return list_.empty(); }
        void Swap(StateSet& other) {
            in_.swap(other.in_);
            list_.swap(other.list_);
        }

      private:
        std::vector<bool> in_;
        std::vector<std::size_t> list_;
    };

    // Follows text through the search for the query from `state` (how much of the query ends
    // the text so far); the query's length as soon as the query is found.
    std::size_t Follow(std::size_t state, std::wstring_view text) const;

    std::wstring query_;
    std::vector<std::size_t> fallbacks_;
    std::vector<bool> firstFrom_;
    StateSet a_, b_, c_, d_;
};

}  // namespace contact_search
