// What an embedded web page tells the window that hosts it: that a document has completed,
// and each navigation before it happens (the host may keep the page from going there).
#pragma once

#include <string>

class IDocCompleteObserver {
  public:
    virtual ~IDocCompleteObserver() = default;
    virtual void OnDocumentComplete(const std::wstring& address) = 0;
};

class IDocNavigateObserver {
  public:
    virtual ~IDocNavigateObserver() = default;
    // True: the page does not go to the address.
    virtual bool OnNavigate(const std::wstring& address) = 0;
};
