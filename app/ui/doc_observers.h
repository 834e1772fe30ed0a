// What an embedded web page tells the window that hosts it: that a document has completed (or
// could not be loaded), each navigation before it happens (the host may keep the page from
// going there), and the download items a store page hands over.
#pragma once

#include <string>

class IDocCompleteObserver {
  public:
    virtual ~IDocCompleteObserver() = default;
    virtual void OnDocumentComplete(const std::wstring& address) = 0;
    // The page at the address could not be loaded; nothing by default.
    virtual void OnDocumentFailed(const std::wstring& address) { (void)address; }
};

class IDocNavigateObserver {
  public:
    virtual ~IDocNavigateObserver() = default;
    // True: the page does not go to the address.
    virtual bool OnNavigate(const std::wstring& address) = 0;
};

// Receives the download items that a store page hands to the program ("tivolaapp://...").
class IAppDownloadObserver {
  public:
    virtual ~IAppDownloadObserver() = default;
    virtual void OnAppDownload(const std::wstring& item) = 0;
};
