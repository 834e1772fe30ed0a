#include "pinyin/pinyin_match.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace vexa::pinyin {
namespace {

constexpr wchar_t kPartSeparator = L'|';
constexpr wchar_t kReadingSeparator = L'*';

// Calls visit(piece) for every piece of text between separators, empty ones included.
template <typename Visit>
void ForEachBetween(std::wstring_view text, wchar_t separator, Visit visit) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::wstring_view::npos;
         start = end + 1) {
        visit(text.substr(start, end - start));
    }
    visit(text.substr(start));
}

// Follows the combinations of a string piece by piece. A state is a position in the query:
// for Equal and Prefix, how much of the query the combination so far spells exactly; for
// Contains, the longest start of the query that ends the combination so far.
class CombinationMatcher {
  public:
    CombinationMatcher(std::wstring_view query, MatchType type)
        : query_(query), type_(type), inNext_(query.size() + 1, false) {
        if (type_ == MatchType::Contains) {
            BuildFallbacks();
        }
    }

    // Takes the next piece of the string ("chan*dan*shan"): the combinations so far, each
    // extended by each reading of the piece. Returns true once some combination passes
    // whatever follows.
    bool Feed(std::wstring_view piece) {
        bool hasReading = false;
        bool hasEmptyReading = false;
        ForEachBetween(piece, kReadingSeparator, [&](std::wstring_view reading) {
            (reading.empty() ? hasEmptyReading : hasReading) = true;
        });
        if (!hasReading) {
            return false;
        }
        const bool mayAddNothing = started_ && hasEmptyReading;
        if (!started_) {
            started_ = true;
            states_.assign(1, 0);
        }
        nextStates_.clear();
        if (mayAddNothing) {
            for (const std::size_t state : states_) {
                AddNext(state);
            }
        }
        bool matched = false;
        ForEachBetween(piece, kReadingSeparator, [&](std::wstring_view reading) {
            for (std::size_t i = 0; !matched && !reading.empty() && i < states_.size(); ++i) {
                const std::size_t next = Follow(states_[i], reading);
                matched = next == kMatched;
                if (next <= query_.size()) {
                    AddNext(next);
                }
            }
        });
        for (const std::size_t state : nextStates_) {
            inNext_[state] = false;
        }
        states_.swap(nextStates_);
        return matched;
    }

    // True when no combination can pass any more, whatever follows.
    bool Hopeless() const { return started_ && states_.empty(); }

    // After the last piece: whether some combination passes.
    bool PassesAtEnd() const {
        return type_ == MatchType::Equal &&
               std::find(states_.begin(), states_.end(), query_.size()) != states_.end();
    }

  private:
    static constexpr std::size_t kMatched = std::numeric_limits<std::size_t>::max();
    static constexpr std::size_t kDead = kMatched - 1;

    void AddNext(std::size_t state) {
        if (!inNext_[state]) {
            inNext_[state] = true;
            nextStates_.push_back(state);
        }
    }

    // The state after appending a non-empty reading; kMatched when the combination passes
    // whatever follows, kDead when nothing that follows can make it pass.
    std::size_t Follow(std::size_t state, std::wstring_view reading) const {
        const std::wstring_view rest = query_.substr(state);
        switch (type_) {
            case MatchType::Equal:
                return rest.starts_with(reading) ? state + reading.size() : kDead;
            case MatchType::Prefix:
                if (reading.size() >= rest.size()) {
                    return reading.starts_with(rest) ? kMatched : kDead;
                }
                return rest.starts_with(reading) ? state + reading.size() : kDead;
            case MatchType::Contains:
                return FollowContains(state, reading);
        }
        return kDead;
    }

    std::size_t FollowContains(std::size_t state, std::wstring_view reading) const {
        if (query_.empty()) {
            return kMatched;
        }
        for (const wchar_t ch : reading) {
            while (state > 0 && query_[state] != ch) {
                state = fallbacks_[state - 1];
            }
            if (query_[state] == ch && ++state == query_.size()) {
                return kMatched;
            }
        }
        return state;
    }

    // fallbacks_[i]: the length of the longest proper start of query[0..i] that also ends it.
    void BuildFallbacks() {
        fallbacks_.assign(query_.size(), 0);
        for (std::size_t i = 1, length = 0; i < query_.size(); ++i) {
            while (length > 0 && query_[i] != query_[length]) {
                length = fallbacks_[length - 1];
            }
            if (query_[i] == query_[length]) {
                ++length;
            }
            fallbacks_[i] = length;
        }
    }

    std::wstring_view query_;
    MatchType type_;
    bool started_ = false;
    std::vector<std::size_t> states_;
    std::vector<std::size_t> nextStates_;
    std::vector<bool> inNext_;
    std::vector<std::size_t> fallbacks_;
};

}  // namespace

bool MatchCombinations(const PinyinTree& tree, std::wstring_view text, std::wstring_view query,
                       MatchType type, PartKind kind) {
    CombinationMatcher matcher(query, type);
    PartBuffer buffer;
    for (const wchar_t ch : text) {
        bool matched = false;
        // A "|" inside a part separates pieces just as the "|" between parts does.
        ForEachBetween(PartOf(tree, ch, kind, buffer), kPartSeparator,
                       [&](std::wstring_view piece) { matched = matched || matcher.Feed(piece); });
        if (matched) {
            return true;
        }
        if (matcher.Hopeless()) {
            return false;
        }
    }
    return matcher.PassesAtEnd();
}

}  // namespace vexa::pinyin
