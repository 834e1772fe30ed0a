// The one rule for picture and album names: a name breaks it when it begins with ".", ends
// with ".", or holds any of \ / * : ? < > | and the double quotation mark. The text is
// checked as it is given (callers decide whether to trim first).
#pragma once

#include <string>

namespace vexa::pictures {

bool BreaksPictureNameRule(const std::wstring& name);

}  // namespace vexa::pictures
