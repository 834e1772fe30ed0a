// Texts that go into a command line run by the phone's shell ("shell:" services).
#pragma once

#include <string>
#include <string_view>

// The text as one word of the phone's shell, whatever it holds: wrapped in single quotes,
// each single quote inside written as '\''.
std::wstring QuoteForPhoneShell(std::wstring_view text);
