// vexa::CTheme: one theme package installed on the phone, as the theme system lists it.
// Unlike the other phone data classes it is an abstract class: the themes page reaches it
// only through the operations below, by their order in the table of virtual operations,
// so that order is fixed: never insert, remove or reorder one.
#pragma once

namespace vexa {

class CTheme {
  public:
    // Slot 0.
    virtual ~CTheme() = default;
    // Slots 1 and 2: the theme file's path on the phone ("/"-separated). The getter's view
    // stays valid until the path is set again or the theme is released; a null path counts
    // as empty, and setting it is always true.
    virtual const wchar_t* GetPath() const = 0;
    virtual bool SetPath(const wchar_t* path) = 0;
    // Slot 3: a number the phone sends with each theme and nothing here interprets.
    virtual int GetValue() const = 0;
    // Slots 4 and 5: the theme in use on the phone.
    virtual bool IsCurrent() const = 0;
    virtual void SetCurrent(bool current) = 0;
    // Slot 6.
    virtual void SetValue(int value) = 0;
};

}  // namespace vexa
