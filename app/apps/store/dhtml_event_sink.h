// The event map of the program's web views: a view class names page elements (by name, class,
// tag or element id) with the event and the member that handles it, and the sink walks the
// map for every event a page reports. Names, numbers and results follow the Windows HTML
// view's conventions, so that a view class reads like any other window class of the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The element events a map can name.
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONCLICK = -600;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONDBLCLICK = -601;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONKEYDOWN = -602;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONKEYPRESS = -603;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONKEYUP = -604;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONMOUSEDOWN = -605;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONMOUSEMOVE = -606;
inline constexpr long DISPID_HTMLELEMENTEVENTS_ONMOUSEUP = -607;

// The page's name of an event ("click"); empty for a number the views do not know.
std::string EventNameOf(long dispid);
// The number of a page's event name; 0 for none.
long EventDispidOf(const std::string& name);

// One page element as the page reports it. The inner HTML of a large element is left out.
struct HtmlElement {
    std::wstring tag;
    std::wstring id;
    std::wstring name;
    std::wstring className;
    std::wstring innerHtml;
    std::wstring title;
};

// The document a view holds between a completed navigation and the next one.
struct HtmlDocument {
    int generation = 0;
    std::wstring url;
};

// Kinds of map entries.
enum DHtmlEventMapEntryType {
    DHTMLEVENTMAPENTRY_NAME = 0,     // the element's id (or its name attribute)
    DHTMLEVENTMAPENTRY_CLASS = 1,    // one of the element's classes
    DHTMLEVENTMAPENTRY_TAG = 2,      // the element's tag, in any letter case
    DHTMLEVENTMAPENTRY_ELEMENT = 3,  // events sunk on the element with that id itself
    DHTMLEVENTMAPENTRY_CONTROL = 4,  // events of an embedded control with that id
    DHTMLEVENTMAPENTRY_END = 5,
};

class CDHtmlEventSink;
using DHtmlEventHandler = HRESULT (CDHtmlEventSink::*)(const HtmlElement& element);

struct DHtmlEventMapEntry {
    int kind;
    long dispid;
    const wchar_t* name;
    DHtmlEventHandler handler;
};

// A view class's handler as a map entry's handler.
template <class T>
DHtmlEventHandler DHtmlHandler(HRESULT (T::*handler)(const HtmlElement&)) {
    return static_cast<DHtmlEventHandler>(handler);
}

// The dispatch side: walks the map for each reported event.
class CDHtmlEventSink {
  public:
    virtual ~CDHtmlEventSink() = default;

    // The class's map, ended by an entry of kind END; null for none.
    virtual const DHtmlEventMapEntry* GetDHtmlEventMap() { return nullptr; }
    // Sees every event first; true keeps it from the map.
    virtual bool DHtmlEventHook(long dispid, const HtmlElement& element) {
        (void)dispid;
        (void)element;
        return false;
    }

    // A document event: `chain` is the element where it happened, then its ancestors. The
    // first element from the source up that a name, class or tag entry for the event matches
    // (entries in map order) gets that entry's handler. True when a handler ran.
    bool InvokeDocumentEvent(long dispid, const std::vector<HtmlElement>& chain);
    // An event of the element that the map entry at `entryIndex` (kind ELEMENT) sank.
    bool InvokeElementEvent(std::size_t entryIndex, long dispid, const HtmlElement& element);

    static bool EntryMatches(const DHtmlEventMapEntry& entry, const HtmlElement& element);
};

// The sink of a view: it also holds the view's current document.
class CDHtmlSpecEventSink : public CDHtmlEventSink {
  public:
    // E_POINTER for a null out pointer, E_NOINTERFACE while no document is held, else S_OK
    // with the document.
    virtual HRESULT GetDocument(std::shared_ptr<const HtmlDocument>* document);

  protected:
    void HoldDocument(std::shared_ptr<const HtmlDocument> document) {
        document_ = std::move(document);
    }
    void DropDocument() { document_.reset(); }

  private:
    std::shared_ptr<const HtmlDocument> document_;
};
