// The status reply of the phone's change requests: one text, "OK" when done.
#pragma once

class CPackageStream;

// True when the reply's text is "OK" in any letter case ("ok", "Ok" ...).
bool ReadOkStatusAnyCase(CPackageStream& reply);
