/*
 * Splits one CSV record into cells, joins cells into a record, and follows the quoting of text
 * that arrives in pieces. Parser and tracker share one rule: a quote opens a quoted part only as
 * the first character of a cell. The writer doubles the quotes of a cell it encloses, and the
 * parser turns each such pair back into one.
 */
#include "outside/rowan/csv_record.h"

namespace rowan {
namespace {

bool NeedsQuotes(std::wstring_view cell) {
    return cell.find_first_of(L",\"\r\n") != std::wstring_view::npos;
}

}  // namespace

std::vector<std::wstring> ParseRecord(std::wstring_view text) {
    std::vector<std::wstring> cells;
    if (text.empty()) {
        return cells;
    }
    std::wstring cell;
    size_t i = 0;
    for (;;) {
        cell.clear();
        if (i < text.size() && text[i] == L'"') {
            ++i;
            while (i < text.size()) {
                if (text[i] != L'"') {
                    cell += text[i++];
                } else if (i + 1 < text.size() && text[i + 1] == L'"') {
                    cell += L'"';
                    i += 2;
                } else {
                    ++i;
                    break;
                }
            }
        }
        // Text after a closing quote is picked up here: in "ab"cd,e the index stands on c, so cd
        // joins ab. After a final comma the index equals the size and the cell is empty, so a,
        // gives two cells.
        const size_t comma = text.find(L',', i);
        const size_t end = comma == std::wstring_view::npos ? text.size() : comma;
        cell.append(text.substr(i, end - i));
        cells.push_back(cell);
        if (comma == std::wstring_view::npos) {
            return cells;
        }
        i = comma + 1;
    }
}

std::wstring FormatRecord(const std::vector<std::wstring>& cells) {
    std::wstring line;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) {
            line += L',';
        }
        const std::wstring& cell = cells[k];
        if (!NeedsQuotes(cell)) {
            line += cell;
            continue;
        }
        line += L'"';
        for (wchar_t c : cell) {
            line += c;
            if (c == L'"') {
                line += L'"';
            }
        }
        line += L'"';
    }
    return line;
}

// The state outlives the call, so a doubled quote may be split between two pieces. After its first
// half InsideQuotes is false until the next character arrives.
void QuoteTracker::Feed(std::wstring_view text) {
    for (wchar_t c : text) {
        switch (state_) {
            case State::cellStart:
                state_ = c == L'"' ? State::quoted : c == L',' ? State::cellStart : State::unquoted;
                break;
            case State::unquoted:
                if (c == L',') {
                    state_ = State::cellStart;
                }
                break;
            case State::quoted:
                if (c == L'"') {
                    state_ = State::quoteInQuoted;
                }
                break;
            case State::quoteInQuoted:
                // A doubled quote stays inside; anything else closes the quoted part.
                state_ = c == L'"' ? State::quoted : c == L',' ? State::cellStart : State::unquoted;
                break;
        }
    }
}

}  // namespace rowan
