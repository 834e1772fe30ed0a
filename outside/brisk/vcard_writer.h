// The vCard writer of libBrisk: vCard 3.0 in UTF-8 with CR LF line ends, lines folded at 75
// octets without cutting a character.
#pragma once

#include <string>
#include <vector>

class VCardContact;

namespace brisk {

// A type parameter cut to letters, digits and "-", so that no text can end the parameters.
std::string TypeText(const std::wstring& type);
// ";TYPE=" and the types joined by commas (each cut to letters, digits and "-", so that no
// text can end the parameters); empty without types.
std::string TypeParams(const std::vector<std::wstring>& types);

// Appends the contact as one vCard 3.0.
void AppendVCard(VCardContact& contact, std::string& out);

}  // namespace brisk
