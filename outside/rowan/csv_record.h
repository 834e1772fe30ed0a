// One CSV record in the quoting of RFC 4180: cells separated by commas; a cell that holds a
// comma, a quote, CR or LF is written between quotes with its quotes doubled, so that every
// cell text survives a write and a read unchanged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rowan {

// The cells of one record. An empty text has no cell; "," has two empty ones. Reading is
// lenient: a quote inside an unquoted cell is text, text after a closing quote joins the
// cell, and a record that ends inside quotes ends its last cell there.
std::vector<std::wstring> ParseRecord(std::wstring_view text);

// The record of the cells, quoted where needed.
std::wstring FormatRecord(const std::vector<std::wstring>& cells);

// Follows the quoting of a record fed to it in pieces, as ParseRecord reads it, to tell
// whether a line break ends the record or lies inside a quoted cell.
class QuoteTracker {
  public:
    void Feed(std::wstring_view text);
    bool InsideQuotes() const { return state_ == State::quoted; }
    void Reset() { state_ = State::cellStart; }

  private:
    enum class State { cellStart, unquoted, quoted, quoteInQuoted };
    State state_ = State::cellStart;
};

}  // namespace rowan
