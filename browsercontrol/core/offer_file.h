// "TempFirmareInfo.xml", the file through which an offer reaches the main program: an XML
// document whose element root holds DescripName, Descriptions, Md5, Model, Size, Url,
// Version and ReleaseDate, in this order, each with its text escaped.
#pragma once

#include <optional>
#include <string>

#include "browsercontrol/core/firmware_offer.h"

inline constexpr const char* kOfferFileName = "TempFirmareInfo.xml";

// The document's UTF-8 text. Characters XML cannot hold are left out.
std::string OfferXml(const FirmwareOffer& offer);

// Writes the document as a new file of mode 0600 under a name of its own in the suite's
// private runtime folder, created exclusively ("TempFirmareInfo-XXXXXX.xml"), and gives its
// path; nothing when it cannot be written (a partial file is removed).
std::optional<std::string> WriteOfferFile(const FirmwareOffer& offer);
