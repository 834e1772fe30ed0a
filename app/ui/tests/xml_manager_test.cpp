/*
 * Exercises CXMLManager on real files in a temporary folder and on texts in memory. The tests load
 * or build a document, select nodes with XPath, read or change them and, where saving matters,
 * reread the file with a second manager. Two kinds of failure are kept apart: an ordinary miss
 * returns false, while a malformed query, a bad name or a forbidden tree change throws XmlError.
 * Node pointers belong to a manager's document, so they are used only while that manager is alive
 * and holds it.
 */
#include "app/ui/xml_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>

#include "platform/base/text_convert.h"
#include "testsupport/temp_folders.h"

namespace {

using vexa::text::Utf8ToWide;

// The second name has blanks around it and characters beyond ASCII, so one sample covers both the
// decoding and the keeping of blanks.
const char kActionMap[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<ActionMap>
  <Action id="1"><Name>add_task</Name><Handler>TaskAddHandler</Handler></Action>
  <Action id="2"><Name> 主题 </Name><Handler>ThemeDeleteHandler</Handler></Action>
</ActionMap>
)";

class CXMLManagerTest : public vexa::test::TempFoldersTest {
  protected:
    std::wstring Write(const std::string& name, const std::string& content) {
        return Utf8ToWide(folders_.WriteFile(name, content));
    }

    // Reads each action's Name with the action as context, so the relative path finds that
    // action's own child and not the first Name of the document.
    std::vector<std::wstring> Names(CXMLManager& xml, const XmlNodeList& actions) {
        std::vector<std::wstring> names;
        for (xmlNode* action : actions) {
            xmlNode* name = nullptr;
            EXPECT_TRUE(xml.SelectSingleNode(L"Name", action, name));
            names.push_back(CXMLManager::GetText(name));
        }
        return names;
    }
};

TEST_F(CXMLManagerTest, LoadsAReadOnlyFileAndSelectsWithAbsoluteAndRelativePaths) {
    const std::wstring path = Write("map.xml", kActionMap);
    // With write permission gone, the load passes only if the file can be opened for reading
    // alone.
    chmod(vexa::text::WideToUtf8(path).c_str(), 0444);

    CXMLManager xml;
    ASSERT_TRUE(xml.LoadFile(path));
    XmlNodeList absolute, relative, fromDocument;
    ASSERT_TRUE(xml.SelectNodes(L"/ActionMap/Action", nullptr, absolute));
    ASSERT_TRUE(xml.SelectNodes(L"Action", nullptr, relative));  // context: the root element
    ASSERT_TRUE(xml.SelectNodes(L"/ActionMap/Action", xml.DocumentNode(), fromDocument));
    ASSERT_EQ(absolute.size(), 2u);
    // Compares node addresses, not texts: the three ways of asking must reach the very same nodes
    // in the same order.
    EXPECT_EQ(std::vector<xmlNode*>(absolute.begin(), absolute.end()),
              std::vector<xmlNode*>(relative.begin(), relative.end()));
    EXPECT_EQ(std::vector<xmlNode*>(absolute.begin(), absolute.end()),
              std::vector<xmlNode*>(fromDocument.begin(), fromDocument.end()));
    // Texts are taken whole: blanks around a name are part of it.
    EXPECT_EQ(Names(xml, absolute), (std::vector<std::wstring>{L"add_task", L" 主题 "}));

    xmlNode* node = nullptr;
    std::wstring id = L"untouched";
    // NextNode moves through the list by a position kept between calls. With two actions the first
    // two calls succeed and the third returns false.
    ASSERT_TRUE(CXMLManager::NextNode(absolute, node));
    EXPECT_TRUE(CXMLManager::GetAttribute(node, L"id", id));
    EXPECT_EQ(id, L"1");
    EXPECT_FALSE(CXMLManager::GetAttribute(node, L"missing", id));
    EXPECT_EQ(id, L"1") << "a missing attribute leaves the out text alone";
    ASSERT_TRUE(CXMLManager::NextNode(absolute, node));
    EXPECT_FALSE(CXMLManager::NextNode(absolute, node));
}

TEST_F(CXMLManagerTest, EmptySelectionsAndMisses) {
    CXMLManager xml;
    XmlNodeList list;
    xmlNode* node = nullptr;
    EXPECT_FALSE(xml.SelectNodes(L"/a", nullptr, list)) << "no document";
    ASSERT_TRUE(xml.LoadXml(L"<a><b/></a>"));
    // A valid query that matches nothing still succeeds and gives an empty list; only the lack of
    // a document makes SelectNodes return false here. SelectSingleNode differs: no match is false.
    ASSERT_TRUE(xml.SelectNodes(L"/a/none", nullptr, list));
    EXPECT_FALSE(CXMLManager::NextNode(list, node));
    EXPECT_FALSE(xml.SelectSingleNode(L"//none", nullptr, node));
    EXPECT_THROW(xml.SelectNodes(L"/a[", nullptr, list), XmlError);
    // The expression is valid XPath but yields a number, which cannot fill a node list, so it
    // throws like the malformed one above.
    EXPECT_THROW(xml.SelectNodes(L"count(/a)", nullptr, list), XmlError);
}

TEST_F(CXMLManagerTest, LoadFailuresLeaveNoDocumentAndTheObjectCanLoadAgain) {
    const std::wstring good = Write("good.xml", "<a>1</a>");
    // The end tag closes `a` while `b` is still open, so the file exists and is readable but is
    // not well formed.
    const std::wstring broken = Write("broken.xml", "<a><b></a>");
    CXMLManager xml;
    EXPECT_FALSE(xml.LoadFile(L""));
    EXPECT_FALSE(xml.LoadFile(Utf8ToWide(folders_.root() + "/absent.xml")));
    EXPECT_FALSE(xml.LoadFile(Utf8ToWide(folders_.root())));  // a folder
    EXPECT_FALSE(xml.LoadFile(broken));
    EXPECT_EQ(xml.Document(), nullptr);
    EXPECT_FALSE(xml.LoadXml(L""));
    EXPECT_FALSE(xml.LoadXml(L"<a>"));
    EXPECT_EQ(xml.Document(), nullptr);

    ASSERT_TRUE(xml.LoadFile(good));
    // The address is kept to show that the refused loads below neither replace nor free the
    // document already held.
    xmlDoc* first = xml.Document();
    EXPECT_FALSE(xml.LoadXml(L"<b/>")) << "one document at a time";
    EXPECT_FALSE(xml.LoadFile(good));
    EXPECT_EQ(xml.Document(), first);

    // Close is what makes room for another document; the CreateDocument below is refused again
    // because the new load has filled that room.
    xml.Close();
    ASSERT_TRUE(xml.LoadXml(L"<b/>"));
    EXPECT_FALSE(xml.CreateDocument());
}

TEST_F(CXMLManagerTest, TextIgnoresTheDeclaredEncodingAndFilesHonourIt) {
    CXMLManager fromText;
    // The text is already decoded when it arrives, so applying the declared GBK to it would garble
    // the two characters.
    ASSERT_TRUE(fromText.LoadXml(L"<?xml version=\"1.0\" encoding=\"GBK\"?><a>主题</a>"));
    xmlNode* a = nullptr;
    ASSERT_TRUE(fromText.SelectSingleNode(L"/a", nullptr, a));
    EXPECT_EQ(CXMLManager::GetText(a), L"主题");

    CXMLManager fromFile;
    // In a file the declaration counts: the bytes between the tags must really be GBK, which this
    // test takes from WideToAnsi.
    const std::string gbk =
        "<?xml version=\"1.0\" encoding=\"GBK\"?><a>" + vexa::text::WideToAnsi(L"主题") + "</a>";
    ASSERT_TRUE(fromFile.LoadFile(Write("gbk.xml", gbk)));
    ASSERT_TRUE(fromFile.SelectSingleNode(L"/a", nullptr, a));
    EXPECT_EQ(CXMLManager::GetText(a), L"主题");
}

TEST_F(CXMLManagerTest, BuildsChangesAndSavesADocument) {
    const std::wstring path = Utf8ToWide(folders_.root() + "/built.xml");
    {
        // This scope ends the building manager before the file is reread, with one element removed
        // and another never attached, so its destructor also has to cope with nodes outside the
        // tree.
        CXMLManager xml;
        ASSERT_TRUE(xml.CreateDocument());
        xmlNode *root = nullptr, *item = nullptr, *gone = nullptr, *appended = nullptr;
        ASSERT_TRUE(xml.CreateElement(L"root", root));
        // The document node is the parent of the root element. The optional last argument returns
        // the node as it now stands in the tree, here the same pointer.
        ASSERT_TRUE(xml.AppendChild(xml.DocumentNode(), root, &appended));
        EXPECT_EQ(appended, root);
        ASSERT_TRUE(xml.CreateElement(L"item", item));
        // The ampersand, quotes and angle brackets must be escaped in the file; the comparison
        // after rereading shows that they come back unchanged.
        EXPECT_TRUE(xml.SetAttribute(item, L"name", L"a&b \"主题\" <x>"));
        ASSERT_TRUE(xml.AppendChild(root, item));
        ASSERT_TRUE(xml.CreateElement(L"gone", gone));
        ASSERT_TRUE(xml.AppendChild(root, gone));
        xmlNode* removed = nullptr;
        ASSERT_TRUE(xml.RemoveChild(root, gone, &removed));
        EXPECT_EQ(removed, gone);
        xmlNode* never = nullptr;
        ASSERT_TRUE(xml.CreateElement(L"never_attached", never));

        // A null node or an empty name is answered with false, while a name that XML does not
        // allow, such as one with a blank or a leading digit, throws.
        EXPECT_FALSE(xml.SetAttribute(nullptr, L"a", L"b"));
        EXPECT_FALSE(xml.SetAttribute(item, L"", L"b"));
        EXPECT_THROW(xml.SetAttribute(item, L"bad name", L"b"), XmlError);
        EXPECT_THROW(xml.CreateElement(L"1bad", never), XmlError);
        EXPECT_THROW(xml.AppendChild(item, root), XmlError) << "a node under itself";
        EXPECT_THROW(xml.AppendChild(xml.DocumentNode(), never), XmlError)
            << "a second document element";
        EXPECT_THROW(xml.RemoveChild(item, gone), XmlError) << "not its child";
        // Saving comes after the refused calls on purpose: the reread file then also shows that
        // none of them damaged the tree.
        EXPECT_TRUE(xml.Save(path));
        EXPECT_THROW(xml.Save(Utf8ToWide(folders_.root() + "/no/such/folder/x.xml")), XmlError);
    }
    CXMLManager reread;
    ASSERT_TRUE(reread.LoadFile(path));
    XmlNodeList roots;
    // Starts at -1 so that the 1 expected below can only have been written by GetRootElements.
    long count = -1;
    ASSERT_TRUE(reread.GetRootElements(roots, &count));
    EXPECT_EQ(count, 1);
    XmlNodeList items;
    ASSERT_TRUE(reread.SelectNodes(L"/root/*", nullptr, items));
    ASSERT_EQ(items.size(), 1u) << "the removed element stays out";
    std::wstring name;
    EXPECT_TRUE(CXMLManager::GetAttribute(items[0], L"name", name));
    EXPECT_EQ(name, L"a&b \"主题\" <x>");

    // A manager without a document returns false from Save, whereas the unwritable path above
    // throws.
    CXMLManager empty;
    EXPECT_FALSE(empty.Save(path));
    EXPECT_FALSE(empty.GetRootElements(roots));
}

TEST_F(CXMLManagerTest, ASavedDocumentKeepsItsEncodingWhenThatReadsBackAndElseBecomesUtf8) {
    // `savedAs` is the piece of the XML declaration that the saved file must contain.
    struct Case {
        const char* encoding;
        const char* savedAs;
    };
    // libxml2 writes UTF-7 it cannot read, and Shift_JIS that reads a backslash and "~" back
    // as other characters.
    for (const Case& c : {Case{"GBK", "encoding=\"GBK\""}, Case{"UTF-7", "encoding=\"UTF-8\""},
                          Case{"Shift_JIS", "encoding=\"UTF-8\""}}) {
        SCOPED_TRACE(c.encoding);
        // The character references stand for a backslash and "~", so neither occurs raw in the
        // source. The text mixes an escaped ampersand with a CDATA section, and GetText must join
        // both: "text & more" and "x:" give "text & morex:".
        const std::string source =
            std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
            "\"?><a name=\"b&#92;##&#126;#\">text &amp; more<![CDATA[x:]]></a>";
        const std::wstring saved = Utf8ToWide(folders_.root() + "/saved.xml");
        {
            CXMLManager xml;
            ASSERT_TRUE(xml.LoadFile(Write("source.xml", source)));
            ASSERT_TRUE(xml.Save(saved));
        }
        CXMLManager again;
        ASSERT_TRUE(again.LoadFile(saved));
        xmlNode* a = nullptr;
        ASSERT_TRUE(again.SelectSingleNode(L"/a", nullptr, a));
        std::wstring name;
        EXPECT_TRUE(CXMLManager::GetAttribute(a, L"name", name));
        EXPECT_EQ(name, L"b\\##~#");
        EXPECT_EQ(CXMLManager::GetText(a), L"text & morex:");
        // Looks at the raw bytes, since a parsed document would show the right text whichever
        // encoding was chosen.
        EXPECT_NE(vexa::test::TempFolders::ReadFile(folders_.root() + "/saved.xml").find(c.savedAs),
                  std::string::npos);
    }
}

TEST_F(CXMLManagerTest, RemovedNodesCanBeAppendedAgainAndForeignNodesAreRefused) {
    CXMLManager xml, other;
    ASSERT_TRUE(xml.LoadXml(L"<a><b/><c/></a>"));
    ASSERT_TRUE(other.LoadXml(L"<z/>"));
    xmlNode *a = nullptr, *b = nullptr, *c = nullptr, *z = nullptr;
    ASSERT_TRUE(xml.SelectSingleNode(L"/a", nullptr, a));
    ASSERT_TRUE(xml.SelectSingleNode(L"/a/b", nullptr, b));
    ASSERT_TRUE(xml.SelectSingleNode(L"/a/c", nullptr, c));
    ASSERT_TRUE(other.SelectSingleNode(L"/z", nullptr, z));

    // Removing detaches the node but does not free it: `b` stays valid and is appended twice
    // below.
    ASSERT_TRUE(xml.RemoveChild(a, b));
    ASSERT_TRUE(xml.AppendChild(c, b));  // moves it under c
    ASSERT_TRUE(xml.AppendChild(a, b));  // and moves it back, to the end
    XmlNodeList children;
    // The children began as b, c. Appending puts a node last, so after the round trip the order is
    // c, b.
    ASSERT_TRUE(xml.SelectNodes(L"*", a, children));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], c);
    EXPECT_EQ(children[1], b);

    // A node of another manager's document is refused both as a child and, below, as the context
    // of a query.
    EXPECT_THROW(xml.AppendChild(a, z), XmlError);
    XmlNodeList list;
    EXPECT_THROW(xml.SelectNodes(L"*", z, list), XmlError);
}

// Documents from outside must not reach files, the network or an external DTD.
TEST_F(CXMLManagerTest, EntitiesAndExternalDtdsAreNeitherLoadedNorSubstituted) {
    const std::string secret = "file://" + folders_.WriteFile("secret.txt", "TOP-SECRET");
    const std::string dtd =
        "file://" + folders_.WriteFile("evil.dtd", "<!ENTITY injected \"TOP-SECRET\">");
    // The five documents try an external entity in text, the same in an attribute, an external
    // DTD, an external parameter entity and a network address. The text has brackets around the
    // place of the reference, so one left unresolved reads as exactly "[]".
    const std::string cases[] = {
        "<!DOCTYPE a [<!ENTITY file SYSTEM \"" + secret + "\">]><a>[&file;]</a>",
        "<!DOCTYPE a [<!ENTITY file SYSTEM \"" + secret + "\">]><a v=\"&file;\">[]</a>",
        "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>[&injected;]</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtd + "\"> %p;]><a>[&injected;]</a>",
        "<!DOCTYPE a [<!ENTITY remote SYSTEM \"http://127.0.0.1:9/x\">]><a>[&remote;]</a>",
    };
    for (const std::string& document : cases) {
        SCOPED_TRACE(document);
        CXMLManager xml;
        if (!xml.LoadFile(Utf8ToWide(folders_.WriteFile("x.xml", document)))) {
            continue;  // refusing the document is as good as not resolving it
        }
        xmlNode* a = nullptr;
        ASSERT_TRUE(xml.SelectSingleNode(L"/a", nullptr, a));
        std::wstring value;
        // The result is ignored because only the second document has the attribute; for the others
        // `value` stays empty and the check below holds.
        CXMLManager::GetAttribute(a, L"v", value);
        EXPECT_EQ(CXMLManager::GetText(a), L"[]");
        EXPECT_EQ(value.find(L"TOP-SECRET"), std::wstring::npos);
    }
}

TEST_F(CXMLManagerTest, NestedEntityExpansionStaysSmall) {
    // Each level repeats the one below ten times. e0 has 10 characters, e1 100, and e9 would reach
    // 10 to the power of 10, from a document of very modest size.
    std::string document = "<!DOCTYPE a [<!ENTITY e0 \"xxxxxxxxxx\">";
    for (int i = 1; i <= 9; ++i) {
        document += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            document += "&e" + std::to_string(i - 1) + ";";
        }
        document += "\">";
    }
    document += "]><a>&e9;</a>";
    const auto start = std::chrono::steady_clock::now();
    CXMLManager xml;
    // A refused document passes as well; if it is accepted, the text read from it must stay under
    // 1000 characters.
    if (xml.LoadXml(Utf8ToWide(document))) {
        xmlNode* a = nullptr;
        ASSERT_TRUE(xml.SelectSingleNode(L"/a", nullptr, a));
        EXPECT_LT(CXMLManager::GetText(a).size(), 1000u);
    }
    // The time limit also catches a parser that does the whole expansion and then throws the
    // result away.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

}  // namespace
