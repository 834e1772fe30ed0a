// The vCard writer of libBrisk: vCard 3.0 in UTF-8 with CR LF line ends, lines folded at 75
// octets without cutting a character.
#pragma once

#include <string>

class VCardContact;

namespace brisk {

// Appends the contact as one vCard 3.0.
void AppendVCard(VCardContact& contact, std::string& out);

}  // namespace brisk
