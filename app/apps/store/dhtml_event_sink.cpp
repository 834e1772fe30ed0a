/*
 * Routes events of an HTML page to the member functions listed in a sink's event map. Document
 * events are tried against a chain of elements by name, class or tag, while element events address
 * one map entry by its index. Both routes ask DHtmlEventHook first, and a true answer from it
 * stops the routing. The result tells whether a map handler ran, so an event taken by the hook
 * also gives false.
 */
#include "app/apps/store/dhtml_event_sink.h"

#include <cwctype>
#include <utility>

namespace {

// Read in both directions, by EventNameOf and EventDispidOf, so numbers and names must both stay
// unique for a round trip to hold.
const std::pair<long, const char*> kEventNames[] = {
    {DISPID_HTMLELEMENTEVENTS_ONCLICK, "click"},
    {DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, "dblclick"},
    {DISPID_HTMLELEMENTEVENTS_ONKEYDOWN, "keydown"},
    {DISPID_HTMLELEMENTEVENTS_ONKEYPRESS, "keypress"},
    {DISPID_HTMLELEMENTEVENTS_ONKEYUP, "keyup"},
    {DISPID_HTMLELEMENTEVENTS_ONMOUSEDOWN, "mousedown"},
    {DISPID_HTMLELEMENTEVENTS_ONMOUSEMOVE, "mousemove"},
    {DISPID_HTMLELEMENTEVENTS_ONMOUSEUP, "mouseup"},
};

bool EqualIgnoringCase(const std::wstring& a, const wchar_t* b) {
    const std::wstring other(b);
    // Equal lengths are settled first, which keeps other[i] in range in the loop.
    if (a.size() != other.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(other[i])) {
            return false;
        }
    }
    return true;
}

// Compares whole class names. In "btn btn-big" the pieces are 0 to 3 and 4 to 11, so "btn-big"
// matches the second and "big" matches neither.
bool HasClass(const std::wstring& classes, const std::wstring& name) {
    std::size_t start = 0;
    while (start < classes.size()) {
        std::size_t end = classes.find_first_of(L" \t\r\n\f", start);
        if (end == std::wstring::npos) {
            end = classes.size();
        }
        if (classes.compare(start, end - start, name) == 0 && end - start == name.size()) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string EventNameOf(long dispid) {
    for (const auto& [number, name] : kEventNames) {
        if (number == dispid) {
            return name;
        }
    }
    return {};
}

// The name must be in lower case as in the table; an unknown one gives 0.
long EventDispidOf(const std::string& name) {
    for (const auto& [number, eventName] : kEventNames) {
        if (name == eventName) {
            return number;
        }
    }
    return 0;
}

bool CDHtmlEventSink::EntryMatches(const DHtmlEventMapEntry& entry, const HtmlElement& element) {
    if (entry.name == nullptr) {
        return false;
    }
    switch (entry.kind) {
        case DHTMLEVENTMAPENTRY_NAME:
            // An id takes precedence: an element with id "buy" and name "order" matches an entry
            // for "buy" but not one for "order".
            return element.id.empty() ? element.name == entry.name : element.id == entry.name;
        case DHTMLEVENTMAPENTRY_CLASS:
            return HasClass(element.className, entry.name);
        case DHTMLEVENTMAPENTRY_TAG:
            return EqualIgnoringCase(element.tag, entry.name);
        default:
            return false;
    }
}

bool CDHtmlEventSink::InvokeDocumentEvent(long dispid, const std::vector<HtmlElement>& chain) {
    if (chain.empty() || DHtmlEventHook(dispid, chain.front())) {
        return false;
    }
    const DHtmlEventMapEntry* map = GetDHtmlEventMap();
    if (map == nullptr) {
        return false;
    }
    // Elements form the outer loop, so an earlier element in the chain wins over a later one even
    // if its entry stands further down the map. The first match ends the search, and one event
    // runs at most one handler.
    for (const HtmlElement& element : chain) {
        for (const DHtmlEventMapEntry* entry = map; entry->kind != DHTMLEVENTMAPENTRY_END;
             ++entry) {
            // Relies on the name, class and tag kinds having the lowest values, which keeps
            // entries for single elements out of this route.
            if (entry->kind <= DHTMLEVENTMAPENTRY_TAG && entry->dispid == dispid &&
                entry->handler && EntryMatches(*entry, element)) {
                (this->*(entry->handler))(element);
                return true;
            }
        }
    }
    return false;
}

bool CDHtmlEventSink::InvokeElementEvent(std::size_t entryIndex, long dispid,
                                         const HtmlElement& element) {
    if (DHtmlEventHook(dispid, element)) {
        return false;
    }
    const DHtmlEventMapEntry* map = GetDHtmlEventMap();
    if (map == nullptr) {
        return false;
    }
    // The map has no stored length, so the index is reached by walking from the start. An index at
    // or past the end entry gives false without reading beyond it.
    for (std::size_t i = 0; map[i].kind != DHTMLEVENTMAPENTRY_END; ++i) {
        if (i == entryIndex) {
            const DHtmlEventMapEntry& entry = map[i];
            if (entry.kind != DHTMLEVENTMAPENTRY_ELEMENT || entry.dispid != dispid ||
                !entry.handler) {
                return false;
            }
            (this->*(entry.handler))(element);
            return true;
        }
    }
    return false;
}

// The caller gets shared ownership of the document. On either error nothing is written to the
// output.
HRESULT CDHtmlSpecEventSink::GetDocument(std::shared_ptr<const HtmlDocument>* document) {
    if (document == nullptr) {
        return E_POINTER;
    }
    if (!document_) {
        return E_NOINTERFACE;
    }
    *document = document_;
    return S_OK;
}
