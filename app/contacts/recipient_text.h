// One entry of a message's recipients text: the name, "<", the number and ">;". Names come
// from the phone, so the characters that start or end an entry ("<", ">", ";") are left out
// of the name: a name cannot add or change a recipient.
#pragma once

#include <string>

std::wstring RecipientEntry(const std::wstring& name, const std::wstring& number);
