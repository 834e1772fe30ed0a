/*
 * Wraps one libxml2 document that is created or loaded, searched by XPath, edited and saved; text
 * is converted between wide strings and libxml2's UTF-8 on the way. Callers get raw node pointers,
 * which stay owned by the document or, for trees outside it, by this object through detached_, and
 * which die with Close. A missing document or argument generally gives false, while a misused
 * node, a bad name or a failed save throws XmlError.
 */
#include "app/ui/xml_manager.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"

namespace {

// No network, no entity substitution, no external DTD (no XML_PARSE_NOENT, _DTDLOAD,
// _DTDATTR or _XINCLUDE); errors are reported through the log, not on stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Managers may be constructed on several threads; call_once makes the later ones wait until the
// parser is set up.
void InitLibXml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

const xmlChar* Chars(const std::string& utf8) {
    return reinterpret_cast<const xmlChar*>(utf8.c_str());
}

// Appends to `bytes`. An empty file counts as read; after a read error the result is false, though
// `bytes` may hold the part read so far.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) {
        return false;
    }
    char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
        bytes.append(buffer, n);
    }
    return std::ferror(file.get()) == 0;
}

// Collects text in document order through nested elements: <a>x<!--c--><b>y</b></a> gives "xy". An
// attribute's value also hangs below it as child nodes, so the same walk serves GetAttribute.
void AppendText(const xmlNode* node, std::string& text) {
    switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (node->content) {
                text += reinterpret_cast<const char*>(node->content);
            }
            break;
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
        case XML_DOCUMENT_NODE:
            for (const xmlNode* child = node->children; child; child = child->next) {
                AppendText(child, text);
            }
            break;
        default:  // comments, processing instructions, unexpanded entity references
            break;
    }
}

// Gives the name as written in the document, prefix included, such as "xml:lang"; the namespace
// address plays no part.
std::string QualifiedName(const xmlNode* node) {
    std::string name;
    if (node->ns && node->ns->prefix) {
        name = reinterpret_cast<const char*>(node->ns->prefix);
        name += ':';
    }
    return name + reinterpret_cast<const char*>(node->name);
}

bool IsAncestorOrSelf(const xmlNode* candidate, const xmlNode* node) {
    for (; node; node = node->parent) {
        if (node == candidate) {
            return true;
        }
    }
    return false;
}

// libxml2 passes userData back as the first argument. Each error replaces the one before, so the
// last message is what SelectNodes reports.
void CollectXPathError(void* message, xmlError* error) {
    if (error && error->message) {
        *static_cast<std::string*>(message) = error->message;
    }
}

}  // namespace

CXMLManager::CXMLManager() {
    InitLibXml();
}

CXMLManager::~CXMLManager() {
    Close();
}

void CXMLManager::Close() {
    // Free the detached trees first: their names may live in the document's dictionary.
    std::vector<xmlNode*> roots;
    // The roots are picked while all the nodes are still alive, because freeing a root frees its
    // whole subtree. With b appended to a, both may be listed but only a has no parent; freeing a
    // inside this loop would leave b's entry dangling when its parent is read. Nodes that hang in
    // the document are skipped here and go with xmlFreeDoc.
    for (xmlNode* node : detached_) {
        if (!node->parent) {
            roots.push_back(node);
        }
    }
    for (xmlNode* root : roots) {
        xmlFreeNode(root);
    }
    detached_.clear();
    if (document_) {
        xmlFreeDoc(document_);
        document_ = nullptr;
    }
}

bool CXMLManager::CreateDocument() {
    // An open document is not replaced, since callers may hold pointers into it; Close has to come
    // first.
    if (document_) {
        return false;
    }
    document_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    return document_ != nullptr;
}

bool CXMLManager::LoadFile(const std::wstring& path) {
    if (document_ || path.empty()) {
        return false;
    }
    std::string bytes;
    if (!ReadWholeFile(vexa::text::WideToUtf8(path), bytes)) {
        return false;
    }
    // The bytes go in unconverted, so the file's own byte order mark or declaration decides the
    // encoding.
    return Parse(bytes, false);
}

bool CXMLManager::LoadXml(std::wstring_view xml) {
    if (document_ || xml.empty()) {
        return false;
    }
    return Parse(vexa::text::WideToUtf8(xml), true);
}

bool CXMLManager::Parse(const std::string& bytes, bool ignoreDeclaredEncoding) {
    // xmlCtxtReadMemory takes the size as an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(),
                                                                       &xmlFreeParserCtxt);
    if (!context) {
        return false;
    }
    // Text from LoadXml has already been turned into UTF-8, so a declaration in it such as
    // encoding="UTF-16" no longer fits the bytes and must be ignored.
    const int options = kParseOptions | (ignoreDeclaredEncoding ? XML_PARSE_IGNORE_ENC : 0);
    xmlDoc* document =
        xmlCtxtReadMemory(context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                          ignoreDeclaredEncoding ? "UTF-8" : nullptr, options);
    // Only a well-formed document is kept; after a failure document_ is still null and another
    // load can be tried.
    if (document && context->wellFormed) {
        document_ = document;
        return true;
    }
    if (document) {
        xmlFreeDoc(document);
    }
    const xmlError* error = xmlCtxtGetLastError(context.get());
    LOG_Error("[CXMLManager] parse error at line %d: %s (code %d).%s:%d", error ? error->line : 0,
              error && error->message ? error->message : "unknown", error ? error->code : 0,
              __FILE__, __LINE__);
    return false;
}

namespace {

// An empty result means failure, since a successful dump holds at least the XML declaration. The
// buffer comes from libxml2 and is released with xmlFree.
std::string Dump(xmlDoc* document, const char* encoding) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(document, &text, &size, encoding);
    const std::unique_ptr<xmlChar, void (*)(void*)> owned(text, xmlFree);
    if (!text || size <= 0) {
        return {};
    }
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

// What a reader of the text gets, written in UTF-8; empty when the text is not well-formed.
std::string ReadBackAsUtf8(const std::string& text) {
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(),
                                                                       &xmlFreeParserCtxt);
    if (!context || text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> document(
        xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()), nullptr,
                          nullptr, kParseOptions),
        &xmlFreeDoc);
    if (!document || !context->wellFormed) {
        return {};
    }
    return Dump(document.get(), "UTF-8");
}

}  // namespace

std::optional<std::string> CXMLManager::SavedText() const {
    if (!document_) {
        return std::nullopt;
    }
    // The UTF-8 dump is the yardstick: a text read back is dumped as UTF-8 too, so the two can be
    // compared byte by byte whatever encoding was declared.
    const std::string utf8 = Dump(document_, "UTF-8");
    if (utf8.empty()) {
        return std::nullopt;
    }
    // The declared encoding is kept only when the text written in it reads back as the same
    // document; characters it maps to others, or an encoding libxml2 writes but cannot read
    // the same way (UTF-7), make the text UTF-8, so that nothing the document holds is lost.
    if (document_->encoding) {
        std::string declared = Dump(document_, reinterpret_cast<const char*>(document_->encoding));
        if (!declared.empty() && ReadBackAsUtf8(declared) == utf8) {
            return declared;
        }
    }
    // UTF-8 is tested as well. A document without a root element dumps to a bare declaration,
    // which does not parse, so there is no text and Save throws.
    if (ReadBackAsUtf8(utf8) == utf8) {
        return utf8;
    }
    return std::nullopt;
}

bool CXMLManager::Save(const std::wstring& path) {
    if (!document_) {
        return false;
    }
    // The text is complete before the file is opened, because opening with "w" empties it: a
    // document that cannot be written leaves an existing file as it was. A later write error does
    // not.
    const std::optional<std::string> text = SavedText();
    if (!text) {
        throw XmlError("the document cannot be written");
    }
    const std::string target = vexa::text::WideToUtf8(path);
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(target.c_str(), "wbe"), &std::fclose);
    if (!file || std::fwrite(text->data(), 1, text->size(), file.get()) != text->size()) {
        throw XmlError("cannot write " + target);
    }
    // Buffered data may reach the file only on closing, so a full disk can show up here first.
    // release() keeps the deleter from closing the file a second time.
    if (std::fclose(file.release()) != 0) {
        throw XmlError("cannot write " + target);
    }
    return true;
}

bool CXMLManager::GetRootElements(XmlNodeList& list, long* count) {
    if (!document_) {
        return false;
    }
    // Selects the elements named "root" at any depth, not the document's top element as such.
    // Finding none is still a success, with an empty list and a count of 0.
    SelectNodes(L"//root", DocumentNode(), list);
    if (count) {
        *count = static_cast<long>(list.size());
    }
    return true;
}

bool CXMLManager::GetAttribute(const xmlNode* node, std::wstring_view name, std::wstring& value) {
    if (!node || name.empty() || node->type != XML_ELEMENT_NODE) {
        return false;
    }
    const std::string wanted = vexa::text::WideToUtf8(name);
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        // An xmlAttr starts with the same fields as an xmlNode, from the type to the namespace,
        // and the helpers called here read no others from an attribute.
        if (QualifiedName(reinterpret_cast<const xmlNode*>(attribute)) == wanted) {
            value = GetText(reinterpret_cast<const xmlNode*>(attribute));
            return true;
        }
    }
    return false;
}

std::wstring CXMLManager::GetText(const xmlNode* node) {
    if (!node) {
        return {};
    }
    std::string text;
    AppendText(node, text);
    return vexa::text::Utf8ToWide(text);
}

bool CXMLManager::CreateElement(std::wstring_view name, xmlNode*& element) {
    if (!document_) {
        return false;
    }
    const std::string utf8 = vexa::text::WideToUtf8(name);
    // This checks the general XML name rule, which admits a colon: "a:b" passes, but the element
    // made from it is bound to no namespace.
    if (xmlValidateName(Chars(utf8), 0) != 0) {
        throw XmlError("invalid element name: " + utf8);
    }
    xmlNode* created = xmlNewDocNode(document_, nullptr, Chars(utf8), nullptr);
    if (!created) {
        return false;
    }
    // The new element has no parent yet; listing it lets Close free it if it is never appended.
    TrackDetached(created);
    element = created;
    return true;
}

bool CXMLManager::SetAttribute(xmlNode* element, std::wstring_view name, std::wstring_view value) {
    if (!element || name.empty()) {
        return false;
    }
    CheckOwnNode(element);
    const std::string utf8 = vexa::text::WideToUtf8(name);
    if (element->type != XML_ELEMENT_NODE || xmlValidateName(Chars(utf8), 0) != 0) {
        throw XmlError("cannot set attribute " + utf8);
    }
    // xmlSetProp replaces an existing value and copies its strings, so the temporary UTF-8 value
    // needs to last only for this call.
    return xmlSetProp(element, Chars(utf8), Chars(vexa::text::WideToUtf8(value))) != nullptr;
}

bool CXMLManager::SelectNodes(std::wstring_view xpath, xmlNode* context, XmlNodeList& list) {
    if (!document_) {
        return false;
    }
    if (context) {
        CheckOwnNode(context);
    } else {
        // Without a context, a relative path starts at the root element: "item" finds its direct
        // children. The document node stands in while there is no root element.
        context = xmlDocGetRootElement(document_);
        if (!context) {
            context = DocumentNode();
        }
    }
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> xpathContext(
        xmlXPathNewContext(document_), &xmlXPathFreeContext);
    if (!xpathContext) {
        throw XmlError("cannot evaluate XPath");
    }
    std::string message;
    xpathContext->node = context;
    xpathContext->userData = &message;
    xpathContext->error = &CollectXPathError;
    const std::string expression = vexa::text::WideToUtf8(xpath);
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathEvalExpression(Chars(expression), xpathContext.get()), &xmlXPathFreeObject);
    // An expression that yields a number, text or truth value, such as "count(//a)", throws like a
    // malformed one. A node set without nodes is a success.
    if (!result || result->type != XPATH_NODESET) {
        throw XmlError("XPath \"" + expression + "\" selects no nodes: " + message);
    }
    std::vector<xmlNode*> nodes;
    // libxml2 may leave the set null when nothing matched.
    if (const xmlNodeSet* set = result->nodesetval) {
        for (int i = 0; i < set->nodeNr; ++i) {
            // Namespace nodes are temporary copies that die with the result.
            if (set->nodeTab[i]->type != XML_NAMESPACE_DECL) {
                nodes.push_back(set->nodeTab[i]);
            }
        }
    }
    // The list is replaced only on success. It is a snapshot of pointers, so later edits to the
    // tree neither add to it nor remove from it.
    list = XmlNodeList(std::move(nodes));
    return true;
}

bool CXMLManager::SelectSingleNode(std::wstring_view xpath, xmlNode* context, xmlNode*& node) {
    XmlNodeList list;
    // No match gives false and leaves `node` as it was; a bad expression still throws from
    // SelectNodes.
    if (!SelectNodes(xpath, context, list) || list.empty()) {
        return false;
    }
    node = list[0];
    return true;
}

bool CXMLManager::AppendChild(xmlNode* parent, xmlNode* child, xmlNode** appended) {
    if (!document_ || !parent || !child) {
        return false;
    }
    CheckOwnNode(parent);
    CheckOwnNode(child);
    const bool parentTakesChildren =
        parent->type == XML_ELEMENT_NODE || parent->type == XML_DOCUMENT_NODE;
    // Appending a node to itself or to one of its descendants would close the tree into a ring,
    // cut off from the document.
    if (!parentTakesChildren || child->type != XML_ELEMENT_NODE ||
        IsAncestorOrSelf(child, parent)) {
        throw XmlError("the node cannot be appended there");
    }
    // This also refuses to append the present root element again; it has to be removed first.
    if (parent->type == XML_DOCUMENT_NODE && xmlDocGetRootElement(document_)) {
        throw XmlError("the document has its element already");
    }
    // The child may hang elsewhere in the tree, so appending moves it. Its entry in detached_ may
    // stay, since Close passes over nodes that have a parent.
    xmlUnlinkNode(child);
    if (!xmlAddChild(parent, child)) {
        // The child is already unlinked here, and without this entry nothing would own it.
        TrackDetached(child);
        return false;
    }
    if (appended) {
        *appended = child;
    }
    return true;
}

bool CXMLManager::RemoveChild(xmlNode* parent, xmlNode* child, xmlNode** removed) {
    if (!document_ || !parent || !child) {
        return false;
    }
    CheckOwnNode(parent);
    // An attribute also has its element as parent but is not in the child list, so it needs its
    // own test.
    if (child->parent != parent || child->type == XML_ATTRIBUTE_NODE) {
        throw XmlError("the node is not a child of the parent");
    }
    xmlUnlinkNode(child);
    // The removed tree stays alive and can be appended again, until Close frees it.
    TrackDetached(child);
    if (removed) {
        *removed = child;
    }
    return true;
}

bool CXMLManager::NextNode(XmlNodeList& list, xmlNode*& node) {
    if (list.next_ >= list.nodes_.size()) {
        return false;
    }
    // The position is kept in the list, so each list is walked independently; at the end `node`
    // keeps its last value.
    node = list.nodes_[list.next_++];
    return true;
}

void CXMLManager::CheckOwnNode(const xmlNode* node) const {
    // A detached node still names the document it was made for, so it passes. A node of another
    // document could share that one's dictionary strings and outlive them.
    if (node->doc != document_) {
        throw XmlError("the node belongs to another document");
    }
}

void CXMLManager::TrackDetached(xmlNode* node) {
    // A node that is removed, appended and removed again must be listed once, or Close would free
    // it twice.
    if (std::find(detached_.begin(), detached_.end(), node) == detached_.end()) {
        detached_.push_back(node);
    }
}
