// The main program's command line: "-app <text>" and "-type <number>" (a flag begins with
// '-' or '/'), and the word "HideWindow" anywhere in the line, which starts the main window
// hidden.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::shell {

class CParseCmdLine {
  public:
    // One parameter; a flag comes without its leading '-' or '/'.
    void ParseParam(std::wstring_view parameter, bool isFlag, bool isLast);
    // Hands every argument after the program's name to ParseParam.
    void ParseArguments(const std::vector<std::wstring>& arguments);

    const std::wstring& AppText() const { return app_; }
    int TypeNumber() const { return type_; }

  private:
    enum class Pending { None, App, Type };
    Pending pending_ = Pending::None;
    std::wstring app_;
    int type_ = 0;
};

// Whether the whole command line holds "HideWindow", also inside another word (case-sensitive).
bool WantsHiddenWindow(const std::vector<std::wstring>& arguments);

// The leading integer of a text as the C library reads it: blanks, an optional sign, digits;
// 0 when there is none, clamped to the range of int.
int LeadingInteger(std::wstring_view text);

}  // namespace vexa::shell
