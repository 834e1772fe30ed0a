// The store views' rules without a browser: download links, store origins, the login token in
// addresses, the phone's model in addresses, the login answer, the permission table, the
// browser keys the views swallow and the dispatch of the event map.
#include <gtest/gtest.h>

#include <json/json.h>

#include "app/apps/store/android_permission_table.h"
#include "app/apps/store/dhtml_view_spec.h"
#include "app/apps/store/store_links.h"
#include "platform/ui/window_messages.h"

namespace vexa::apps::store {
namespace {

// Each case is a full link with the items expected from it, in order. Together they cover each
// reason for rejecting an item and the two kinds of empty item: ";;" is stepped over, while an
// item of blanks ends the list, so "c/d" is found in the one case and lost in the other. A
// rejected item in the middle or at the start does not stop the later ones.
TEST(StoreLinks, OnlyItemsWithAnIdAndAnAddressPartBecomeDownloads) {
    struct Case {
        std::wstring link;
        std::vector<std::wstring> accepted;
    };
    const std::vector<Case> cases{
        // The second item ends in "=0", the third has nothing between scheme and last '/'.
        {L"tivolaapp://QUJD/x?id=1003;tivolaapp://QUJD/x?id=0;tivolaapp:///x?id=5",
         {L"tivolaapp://QUJD/x?id=1003"}},
        {L"tivolaapp://QUJDx?id=7", {}},  // no '/' after the scheme
        {L"tivolaapp://a/b?id=-3", {}},   // not above 0
        {L"tivolaapp://a/b?id=12abc", {L"tivolaapp://a/b?id=12abc"}},
        {L" tivolaapp://a/b?id=1 ;;tivolaapp://c/d?id=2",
         {L"tivolaapp://a/b?id=1", L"tivolaapp://c/d?id=2"}},
        {L"tivolaapp://a/b?id=1;   ;tivolaapp://c/d?id=2", {L"tivolaapp://a/b?id=1"}},
        {L"http://a/b?id=1;tivolaapp://c/d?id=2", {L"tivolaapp://c/d?id=2"}},
        {L"TIVOLAAPP://a/b?id=1", {}},
        {L"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AcceptedStoreLinkItems(c.link), c.accepted) << c.link;
    }
}

// Trailing text after the prefix is allowed, as in "javascript:void(0);", but a different letter
// case or the scheme further inside an address makes it an ordinary link.
TEST(StoreLinks, SpecialLinksAreCaseSensitivePrefixes) {
    EXPECT_EQ(ClassifySpecialLink(L"javascript:void(0)"), SpecialLink::kIgnored);
    EXPECT_EQ(ClassifySpecialLink(L"javascript:void(0);"), SpecialLink::kIgnored);
    EXPECT_EQ(ClassifySpecialLink(L"tivolaapp://x/y?id=1"), SpecialLink::kStoreLinks);
    EXPECT_EQ(ClassifySpecialLink(L"JavaScript:void(0)"), SpecialLink::kNone);
    EXPECT_EQ(ClassifySpecialLink(L"http://s/tivolaapp://"), SpecialLink::kNone);
}

TEST(StoreLinks, OriginsCompareSchemeHostAndPort) {
    // Scheme case, path and query play no part in the comparison.
    EXPECT_TRUE(IsSameOrigin(L"http://127.0.0.1:8080/a?b=1", L"HTTP://127.0.0.1:8080/home.html"));
    // The missing port is filled in as 80, which equals the explicit one.
    EXPECT_TRUE(IsSameOrigin(L"http://store.example/a", L"http://store.example:80/b"));
    EXPECT_FALSE(IsSameOrigin(L"http://127.0.0.1:8081/a", L"http://127.0.0.1:8080/a"));
    // Hosts are compared as text and never resolved, so two names of the same machine remain
    // different origins.
    EXPECT_FALSE(IsSameOrigin(L"http://localhost:8080/a", L"http://127.0.0.1:8080/a"));
    EXPECT_FALSE(IsSameOrigin(L"https://store.example/a", L"http://store.example/a"));
    // A user part cannot pass another host off as the store.
    EXPECT_FALSE(IsSameOrigin(L"http://store.example@evil.example/a", L"http://store.example/"));
    // Even identical texts fail here, because "about:blank" has no "://" and so no origin.
    EXPECT_FALSE(IsSameOrigin(L"about:blank", L"about:blank"));
    EXPECT_FALSE(IsSameOrigin(L"http://store.example/a", L""));
}

// `wanted` is the address to load instead, and nullopt means that the view may keep the one it
// has. Returning an equal address rather than nullopt would count as a failure here.
TEST(StoreLinks, TheTokenIsKeptOnStorePagesOnly) {
    struct Case {
        std::wstring address;
        std::wstring token;
        bool storePage;
        std::optional<std::wstring> wanted;
    };
    // With this base the second case shows that SetUrlToken puts the token first and sorts the
    // other parameters: "b=2&a=1" becomes "a=1&b=2" behind it. The third replaces an outdated
    // token instead of adding a second one. The last case removes a parameter without a value, and
    // the '?' left over goes with it.
    const std::wstring s = L"http://store/p.html";
    const std::vector<Case> cases{
        {s, L"T", true, s + L"?tivola-token=T"},
        {s + L"?b=2&a=1", L"T", true, s + L"?tivola-token=T&a=1&b=2"},
        {s + L"?tivola-token=old&a=1", L"T", true, s + L"?tivola-token=T&a=1"},
        {s + L"?tivola-token=T&a=1", L"T", true, std::nullopt},
        {s + L"?tivola-token=T&a=1", L"", true, s + L"?a=1"},
        {s, L"", true, std::nullopt},
        {L"about:blank", L"T", true, std::nullopt},
        {L"about:blank", L"", false, std::nullopt},
        // Other origins never get the token, and a token seen there goes.
        {L"http://other/p?b=2&a=1", L"T", false, std::nullopt},
        {L"http://other/p?tivola-token=T&a=1", L"T", false, L"http://other/p?a=1"},
        {L"http://other/p?tivola-token=", L"", false, L"http://other/p"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TokenRewrite(c.address, c.token, c.storePage), c.wanted) << c.address;
    }
}

TEST(StoreLinks, TheModelAndThePackageAreEncodedIntoTheAddress) {
    EXPECT_EQ(WithMobileName(L"http://s/home.html", L"Vexa V8"),
              L"http://s/home.html?mobileName=Vexa%20V8");
    // The '&', '=' and '#' of the model must be encoded; left as they are, they would add a
    // tivola-token parameter and cut the address off at a fragment.
    EXPECT_EQ(WithMobileName(L"http://s/p?a=1", L"X&tivola-token=1#"),
              L"http://s/p?a=1&mobileName=X%26tivola-token%3D1%23");
    EXPECT_EQ(WithMobileName(L"?", L"M"), L"??mobileName=M");  // a '?' at the start does not count
    // Each of the three characters takes three UTF-8 bytes, which gives nine escapes.
    EXPECT_EQ(WithMobileName(L"", L"维克萨"), L"?mobileName=%E7%BB%B4%E5%85%8B%E8%90%A8");
    EXPECT_EQ(WithEncodedValue(L"http://s/guess.html?package=", L"org.a_b-c~1"),
              L"http://s/guess.html?package=org.a_b-c~1");
    EXPECT_EQ(WithEncodedValue(L"", L"a&b=c"), L"a%26b%3Dc");
}

// Without a token the user name is left out of the answer, even when one is given.
TEST(StoreLinks, TheLoginAnswerIsJsonWithTokenAndNameEscaped) {
    EXPECT_EQ(HostLoginAnswer(L"", L"Alice"), R"({"result":"failed"})");
    // Token and name hold quotes, a backslash and a piece of JSON that would add a member "x" if
    // it were pasted in unescaped.
    const std::string answer = HostLoginAnswer(L"t\"1\\", L"A\"lice\",\"x\":\"张");
    Json::Value parsed;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // ASSERT rather than EXPECT, since the checks below mean nothing after a failed parse.
    ASSERT_TRUE(reader->parse(answer.data(), answer.data() + answer.size(), &parsed, &errors));
    // Exactly result, token and name: a fourth member would show that the name had broken out of
    // its string.
    EXPECT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed["result"].asString(), "succeed");
    EXPECT_EQ(parsed["token"].asString(), "t\"1\\");
    EXPECT_EQ(parsed["name"].asString(), "A\"lice\",\"x\":\"张");
}

// The first checks look up single names and the later ones whole ';' lists, whose results keep the
// order of the list.
TEST(AndroidPermissionTable, NamesGiveTheirTextsInOrderUpToABlankEntry) {
    EXPECT_EQ(PermissionTextId(L"android.permission.ACCESS_CHECKIN_PROPERTIES"), 441u);
    EXPECT_EQ(PermissionTextId(L"android.permission.BRICK"), 459u);
    EXPECT_EQ(PermissionTextId(L"android.permission.NFC"), 507u);
    EXPECT_EQ(PermissionTextId(L"android.permission.WRITE_EXTERNAL_STORAGE"), 554u);
    EXPECT_EQ(PermissionTextId(L"com.android.alarm.permission.SET_ALARM"), 530u);
    EXPECT_EQ(PermissionTextId(L"android.permission.WRITE_SYNC_SETTINGS"), 560u);
    // Names are matched with their letter case, so "internet" is unknown although "INTERNET" has a
    // text.
    EXPECT_EQ(PermissionTextId(L"android.permission.internet"), std::nullopt);
    const std::wstring internet = L"android.permission.INTERNET";
    const std::wstring camera = L"android.permission.CAMERA";
    // The same list rule as for store links: ";;" is stepped over, but on the next line a blank
    // entry ends the list and CAMERA is lost.
    EXPECT_EQ(PermissionTextIds(internet + L";;" + camera), (std::vector<unsigned>{496, 466}));
    EXPECT_EQ(PermissionTextIds(internet + L"; \t ;" + camera), (std::vector<unsigned>{496}));
    // An unknown name adds nothing and does not stop the list, and a trailing ';' gives no extra
    // entry.
    EXPECT_EQ(PermissionTextIds(L"x.UNKNOWN;" + camera + L";"), (std::vector<unsigned>{466}));
    EXPECT_TRUE(PermissionTextIds(L"").empty());
}

// Ctrl and Alt are passed as arguments, so the result does not depend on the keyboard's real state
// during the run.
TEST(DHtmlViewSpecInput, BrowserKeysAndRightClicksAreSwallowed) {
    struct Case {
        UINT message;
        WPARAM key;
        bool ctrl;
        bool alt;
        // Three outcomes: a text means swallowed with that log line, an empty text swallowed
        // without one, and nullopt passed on to the page.
        std::optional<std::string> line;
    };
    // The texts are compared exactly, so "Atl" has to match the spelling the view uses. The
    // nullopt cases guard against swallowing too much: N without Ctrl, Left without Alt, Ctrl-C,
    // Return and the left button must still reach the page.
    const std::vector<Case> cases{
        {WM_KEYDOWN, VK_F1, false, false, "Function key ignored\r\n"},
        {WM_KEYUP, VK_F1 + 4, false, false, "Function key ignored\r\n"},       // F5
        {WM_SYSKEYDOWN, VK_F1 + 11, false, true, "Function key ignored\r\n"},  // F12
        {WM_KEYDOWN, 0x2F, false, false, "Function key ignored\r\n"},          // Help
        {WM_KEYDOWN, VK_ESCAPE, false, false, "Function key ignored\r\n"},
        {WM_KEYDOWN, 'N', true, false, "Ctrl-N ignored\r\n"},
        {WM_KEYDOWN, 'P', true, false, "Ctrl-P ignored\r\n"},
        {WM_KEYDOWN, 'D', true, false, "Ctrl-D ignored\r\n"},
        {WM_SYSKEYDOWN, VK_LEFT, false, true, "Atl-Left ignored\r\n"},
        {WM_SYSKEYDOWN, VK_RIGHT, false, true, "Atl-Right ignored\r\n"},
        {WM_RBUTTONDOWN, 0, false, false, ""},
        {WM_RBUTTONDBLCLK, 0, false, false, ""},
        {WM_KEYDOWN, 'N', false, false, std::nullopt},
        {WM_KEYDOWN, 'C', true, false, std::nullopt},
        {WM_KEYDOWN, VK_LEFT, false, false, std::nullopt},
        {WM_KEYDOWN, VK_RETURN, false, false, std::nullopt},
        {WM_LBUTTONDOWN, 0, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        MSG msg{};
        msg.message = c.message;
        msg.wParam = c.key;
        // IgnoredInput is called on the class, so no window or browser is needed.
        EXPECT_EQ(CDHtmlViewSpec::IgnoredInput(msg, c.ctrl, c.alt), c.line)
            << std::hex << c.message << " " << c.key;
    }
}

// A sink with a map of every kind, recording which handler ran for which element.
class RecordingSink : public CDHtmlEventSink {
  public:
    HRESULT OnById(const HtmlElement& e) { return Record("id", e); }
    HRESULT OnByClass(const HtmlElement& e) { return Record("class", e); }
    HRESULT OnByTag(const HtmlElement& e) { return Record("tag", e); }
    HRESULT OnElement(const HtmlElement& e) { return Record("element", e); }
    // The order matters to the tests below: the name entry stands before the class entry, and the
    // element entry has index 3, the number passed to InvokeElementEvent.
    const DHtmlEventMapEntry* GetDHtmlEventMap() override {
        static const DHtmlEventMapEntry map[] = {
            {DHTMLEVENTMAPENTRY_NAME, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"ok",
             DHtmlHandler(&RecordingSink::OnById)},
            {DHTMLEVENTMAPENTRY_CLASS, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"button",
             DHtmlHandler(&RecordingSink::OnByClass)},
            {DHTMLEVENTMAPENTRY_TAG, DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, L"li",
             DHtmlHandler(&RecordingSink::OnByTag)},
            {DHTMLEVENTMAPENTRY_ELEMENT, DISPID_HTMLELEMENTEVENTS_ONCLICK, L"box",
             DHtmlHandler(&RecordingSink::OnElement)},
            {DHTMLEVENTMAPENTRY_END, 0, nullptr, nullptr},
        };
        return map;
    }
    std::vector<std::string> calls;

  private:
    // Stores the handler kind and the element's tag, for example "class:A", so one string shows
    // both which entry and which element won.
    HRESULT Record(const char* kind, const HtmlElement& e) {
        calls.push_back(std::string(kind) + ":" + QString::fromStdWString(e.tag).toStdString());
        return S_OK;
    }
};

// The elements are listed from the event's source outwards. The search goes element by element,
// and for each one through the map from its start.
TEST(DHtmlEventSink, TheFirstMatchingElementFromTheSourceUpGetsTheFirstMatchingEntry) {
    RecordingSink sink;
    const HtmlElement span{L"SPAN", L"", L"", L"", L"x", L""};
    const HtmlElement button{L"A", L"", L"", L"big button", L"", L""};
    const HtmlElement named{L"DIV", L"", L"ok", L"button", L"", L""};  // name attribute, no id
    const HtmlElement li{L"LI", L"", L"", L"", L"", L""};
    // The span matches no click entry, so its parent is tried; "big button" contains the class
    // "button", which records "class:A".
    EXPECT_TRUE(sink.InvokeDocumentEvent(DISPID_HTMLELEMENTEVENTS_ONCLICK, {span, button, li}));
    // This element fits both the name and the class entry; the earlier one wins and records
    // "id:DIV".
    EXPECT_TRUE(sink.InvokeDocumentEvent(DISPID_HTMLELEMENTEVENTS_ONCLICK, {named}));
    // The only entry for LI is for double clicks, so a plain click finds no handler. The next line
    // sends the double click and records "tag:LI".
    EXPECT_FALSE(sink.InvokeDocumentEvent(DISPID_HTMLELEMENTEVENTS_ONCLICK, {span, li}));
    EXPECT_TRUE(sink.InvokeDocumentEvent(DISPID_HTMLELEMENTEVENTS_ONDBLCLICK, {span, li}));
    // An element entry is reached only through its own sink.
    EXPECT_FALSE(sink.InvokeDocumentEvent(DISPID_HTMLELEMENTEVENTS_ONCLICK,
                                          {HtmlElement{L"DIV", L"box", L"", L"", L"", L""}}));
    EXPECT_TRUE(sink.InvokeElementEvent(3, DISPID_HTMLELEMENTEVENTS_ONCLICK, span));
    // Index 0 is a name entry, not an element entry, and 9 lies beyond the end entry at index 4;
    // both must be refused without calling a handler.
    EXPECT_FALSE(sink.InvokeElementEvent(0, DISPID_HTMLELEMENTEVENTS_ONCLICK, span));
    EXPECT_FALSE(sink.InvokeElementEvent(9, DISPID_HTMLELEMENTEVENTS_ONCLICK, span));
    // Four calls for the four successful events, in order: the refused ones must leave no trace.
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"class:A", "id:DIV", "tag:LI", "element:SPAN"}));
}

// A new sink holds no document. A null out pointer gives E_POINTER, a valid one E_NOINTERFACE, and
// the caller's pointer stays null.
TEST(DHtmlEventSink, TheDocumentIsHandedOutOnlyWhileHeld) {
    CDHtmlSpecEventSink sink;
    std::shared_ptr<const HtmlDocument> document;
    EXPECT_EQ(sink.GetDocument(nullptr), E_POINTER);
    EXPECT_EQ(sink.GetDocument(&document), E_NOINTERFACE);
    EXPECT_EQ(document, nullptr);
}

}  // namespace
}  // namespace vexa::apps::store
