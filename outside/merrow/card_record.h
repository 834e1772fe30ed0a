// A card of the PC's contact store read into a sync record, a sync record written as a new
// card, and a card's text changed in place to hold a record's values, through libBrisk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "outside/merrow/merrow.h"

class VCardContact;
class VCardEntry;

namespace merrow {

// Which entry of a card gave each field of its record (null: none), for changing the card in
// place.
struct CardSources {
    const VCardEntry* fields[TSyncPhoneBook::last_text + 1] = {};
    const VCardEntry* name = nullptr;           // N
    const VCardEntry* formattedName = nullptr;  // FN
};

// The record's texts and name parts from the card (field 1 stays null). A note is one piece
// of the notes field whatever lines it holds (its line ends read as LF).
void CardToRecord(VCardContact& card, TSyncPhoneBook& record, CardSources* sources = nullptr);
// Fills an empty card from the record's texts; empty fields give no entry.
void RecordToCard(const TSyncPhoneBook& record, VCardContact& card);
// The text of a new card holding the record.
std::string NewCardText(const TSyncPhoneBook& record);
// The card's text changed so that it reads as `target`: the lines of the values that differ
// are rewritten, the values it lacks added (numbers and notes are only ever added), and every
// other line kept byte for byte. False when the text holds no card.
bool UpdateCardText(std::string_view text, const TSyncPhoneBook& target, std::string& updated);

// The pieces of a joined field ("," for numbers, "\r\n" for notes) without empty ones.
std::vector<std::wstring> SplitField(const std::wstring& text, const std::wstring& separator);
// A number reduced to its digits and "+" for comparing.
std::wstring NumberKey(const std::wstring& number);
// Every number of the record (single fields and the other numbers), as NumberKeys.
std::vector<std::wstring> RecordNumberKeys(const TSyncPhoneBook& record);
// A note as the notes field holds it: its line ends as LF, so that "\r\n" only separates.
std::wstring NoteText(std::wstring note);

}  // namespace merrow
