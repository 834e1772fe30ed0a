// Stand-in for the quick add-contact dialog, which the call log calls but which is not built
// yet. It is replaced by its dialog when that lands.
#pragma once

#include <functional>
#include <string>

class CWnd;
namespace vexa {
class Contact;
}

// Stand-in of the quick add-contact dialog: runs the handler a test installs (none by
// default: the dialog reports nothing created). Returns 0 with `created` set when a contact
// was created for the number.
struct QuickAddContactStandIn {
    using Handler = std::function<int(const std::wstring& number, vexa::Contact** created)>;
    static Handler& Current();
    static int Run(const std::wstring& number, CWnd* parent, bool fixedNumber,
                   vexa::Contact** created);
};
