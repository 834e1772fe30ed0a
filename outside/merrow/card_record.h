// A card of the PC's contact store read into a sync record and a sync record written into a
// card, through libBrisk.
#pragma once

#include <string>
#include <vector>

#include "outside/merrow/merrow.h"

class VCardContact;

namespace merrow {

// The record's texts from the card (field 1 stays null).
void CardToRecord(VCardContact& card, TSyncPhoneBook& record);
// Fills an empty card from the record's texts; empty fields give no entry.
void RecordToCard(const TSyncPhoneBook& record, VCardContact& card);

// The pieces of a joined field ("," for numbers, "\r\n" for notes) without empty ones.
std::vector<std::wstring> SplitField(const std::wstring& text, const std::wstring& separator);
// A number reduced to its digits and "+" for comparing.
std::wstring NumberKey(const std::wstring& number);
// Every number of the record (single fields and the other numbers), as NumberKeys.
std::vector<std::wstring> RecordNumberKeys(const TSyncPhoneBook& record);

}  // namespace merrow
