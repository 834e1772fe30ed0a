// One recipient entry of a message's recipients text: the name, "<", the number and ">".
// Every road that writes recipients for the message windows makes its entries here (the
// contacts page, the call log, the choose-contacts dialog, the completion pop-up, the MMS
// composer). Names come from the phone, so the characters that start or end an entry ("<",
// ">" and the separator ";") are left out of the name: a name cannot add or change a
// recipient.
#pragma once

#include <string>

// "name<number>", the name without ';', '<' and '>'.
std::wstring RecipientEntry(const std::wstring& name, const std::wstring& number);
// The entry followed by the separator ";", as lists of recipients are written.
std::wstring RecipientListEntry(const std::wstring& name, const std::wstring& number);
