#include "app/contacts/name_readings.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "pinyin/KW.h"

namespace contact_search {
namespace {

constexpr wchar_t kPartSeparator = L'|';
constexpr wchar_t kReadingSeparator = L'*';
// Room for one character's part of a reading string, separator included.
constexpr std::size_t kRoomPerCharacter = 66;

template <typename Visit>
void ForEachBetween(std::wstring_view text, wchar_t separator, Visit visit) {
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::wstring_view::npos;
         start = end + 1) {
        visit(text.substr(start, end - start));
    }
    visit(text.substr(start));
}

// The whole reading string (or first-letter string) of a name.
std::wstring ReadingString(const std::wstring& name, bool heads) {
    if (name.empty()) {
        return {};
    }
    std::vector<wchar_t> out(name.size() * kRoomPerCharacter + 1, L'\0');
    const int size = static_cast<int>(out.size());
    const int ok = heads ? LKW_GetStringPinYinHead(name.c_str(), out.data(), size)
                         : LKW_GetStringPinYin(name.c_str(), out.data(), size);
    return ok ? std::wstring(out.data()) : std::wstring();
}

// The failure function of the query: fallbacks[i] is the length of the longest proper start
// of query[0..i] that also ends it.
std::vector<std::size_t> Fallbacks(std::wstring_view query) {
    std::vector<std::size_t> fallbacks(query.size(), 0);
    for (std::size_t i = 1, length = 0; i < query.size(); ++i) {
        while (length > 0 && query[i] != query[length]) {
            length = fallbacks[length - 1];
        }
        if (query[i] == query[length]) {
            ++length;
        }
        fallbacks[i] = length;
    }
    return fallbacks;
}

}  // namespace

NameReadings NameReadings::Of(const std::wstring& name) {
    NameReadings prepared;
    prepared.name = name;
    // A "|" inside a character's part separates pieces just as the "|" between parts does.
    ForEachBetween(ReadingString(name, true), kPartSeparator, [&](std::wstring_view piece) {
        ReadingPiece heads;
        ForEachBetween(piece, kReadingSeparator, [&](std::wstring_view reading) {
            if (reading.empty()) {
                heads.hasEmpty = true;
            } else {
                heads.readings.emplace_back(reading);
            }
        });
        if (!heads.readings.empty()) {
            prepared.heads.push_back(std::move(heads));
        }
    });
    ForEachBetween(ReadingString(name, false), kPartSeparator, [&](std::wstring_view token) {
        std::vector<std::wstring> alternatives;
        ForEachBetween(token, kReadingSeparator, [&](std::wstring_view reading) {
            if (!reading.empty()) {
                alternatives.emplace_back(reading);
            }
        });
        if (!alternatives.empty()) {
            prepared.readings.push_back(std::move(alternatives));
        }
    });
    return prepared;
}

void QueryMatcher::StateSet::Add(std::size_t state) {
    if (!in_[state]) {
        in_[state] = true;
        list_.push_back(state);
    }
}

void QueryMatcher::StateSet::Clear() {
    for (const std::size_t state : list_) {
        in_[state] = false;
    }
    list_.clear();
}

QueryMatcher::QueryMatcher(std::wstring query)
    : query_(std::move(query)),
      fallbacks_(Fallbacks(query_)),
      firstFrom_(query_.size(), false),
      a_(query_.size()),
      b_(query_.size()),
      c_(query_.size()),
      d_(query_.size()) {
    // Whether an occurrence of the query that starts at a reading the search reaches in
    // `state` is the first one: no occurrence that starts earlier ends inside it.
    const std::size_t n = query_.size();
    for (std::size_t state = 0; state < n; ++state) {
        firstFrom_[state] = Follow(state, std::wstring_view(query_).substr(0, n - 1)) != n;
    }
}

std::size_t QueryMatcher::Follow(std::size_t state, std::wstring_view text) const {
    for (const wchar_t ch : text) {
        while (state > 0 && query_[state] != ch) {
            state = fallbacks_[state - 1];
        }
        if (query_[state] == ch && ++state == query_.size()) {
            return state;
        }
    }
    return state;
}

bool QueryMatcher::HeadsContain(const std::vector<ReadingPiece>& heads) {
    if (heads.empty()) {
        return false;
    }
    if (query_.empty()) {
        return true;
    }
    StateSet& states = a_;
    StateSet& next = b_;
    states.Clear();
    states.Add(0);
    bool first = true;
    for (const ReadingPiece& piece : heads) {
        next.Clear();
        // After the first piece an empty reading lets a choice add nothing here.
        if (!first && piece.hasEmpty) {
            for (const std::size_t state : states.List()) {
                next.Add(state);
            }
        }
        first = false;
        for (const std::wstring& reading : piece.readings) {
            for (const std::size_t state : states.List()) {
                const std::size_t after = Follow(state, reading);
                if (after == query_.size()) {
                    return true;
                }
                next.Add(after);
            }
        }
        states.Swap(next);
    }
    return false;
}

bool QueryMatcher::JoinedReadingsMatch(const std::vector<std::vector<std::wstring>>& readings) {
    const std::size_t n = query_.size();
    if (n == 0 || readings.empty()) {
        return false;
    }
    const std::wstring_view query(query_);
    // Choices still searching (no occurrence yet), by how much of the query ends them; and
    // choices whose first occurrence starts at a reading boundary, by how much of it they
    // have spelled.
    StateSet& searching = a_;
    StateSet& spelling = b_;
    StateSet& nextSearching = c_;
    StateSet& nextSpelling = d_;
    searching.Clear();
    spelling.Clear();
    searching.Add(0);
    for (const std::vector<std::wstring>& alternatives : readings) {
        nextSearching.Clear();
        nextSpelling.Clear();
        for (const std::size_t spelled : spelling.List()) {
            const std::wstring_view rest = query.substr(spelled);
            for (const std::wstring& reading : alternatives) {
                if (reading.size() >= rest.size()) {
                    if (std::wstring_view(reading).starts_with(rest)) {
                        return true;
                    }
                } else if (rest.starts_with(reading)) {
                    nextSpelling.Add(spelled + reading.size());
                }
            }
        }
        for (const std::size_t state : searching.List()) {
            for (const std::wstring& reading : alternatives) {
                // The first occurrence starts here and covers this reading whole.
                if (firstFrom_[state] && reading.size() <= n && query.starts_with(reading)) {
                    if (reading.size() == n) {
                        return true;
                    }
                    nextSpelling.Add(reading.size());
                }
                // Or it starts later: an occurrence found inside this choice ends it.
                const std::size_t after = Follow(state, reading);
                if (after != n) {
                    nextSearching.Add(after);
                }
            }
        }
        searching.Swap(nextSearching);
        spelling.Swap(nextSpelling);
        if (searching.Empty() && spelling.Empty()) {
            return false;
        }
    }
    return false;
}

bool QueryMatcher::Matches(const NameReadings& name) {
    if (HeadsContain(name.heads)) {
        return true;
    }
    if (!name.name.empty() && JoinedReadingsMatch(name.readings)) {
        return true;
    }
    return name.name.find(query_) != std::wstring::npos;
}

}  // namespace contact_search
