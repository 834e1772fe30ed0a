// A thin wrapper around one libxml2 document queried with XPath: load from a file or text,
// save, select nodes, read and set attributes, create, append and remove elements.
//
// Documents often come from outside (offers written by web pages, downloaded theme
// descriptions, store caches), so parsing never touches the network, never substitutes
// entities and never loads an external DTD.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Raised by a document operation that the document refuses: an XPath that does not parse,
// a save that cannot be written, an invalid name, a node of another document.
class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The nodes an XPath selected, in document order, with a cursor for NextNode. The nodes
// belong to the document and stay valid while it is loaded.
class XmlNodeList {
  public:
    XmlNodeList() = default;
    explicit XmlNodeList(std::vector<xmlNode*> nodes) : nodes_(std::move(nodes)) {}

    std::size_t size() const { return nodes_.size(); }
    bool empty() const { return nodes_.empty(); }
    xmlNode* operator[](std::size_t index) const { return nodes_[index]; }
    auto begin() const { return nodes_.begin(); }
    auto end() const { return nodes_.end(); }

  private:
    friend class CXMLManager;
    std::vector<xmlNode*> nodes_;
    std::size_t next_ = 0;
};

class CXMLManager {
  public:
    CXMLManager();
    virtual ~CXMLManager();
    CXMLManager(const CXMLManager&) = delete;
    CXMLManager& operator=(const CXMLManager&) = delete;

    // Releases the document (and the elements created or removed and never attached), so
    // that the object can load again.
    void Close();
    // Creates an empty document; false when one exists already.
    bool CreateDocument();
    // Loads a file the user can read. False, with no document afterwards, when a document
    // is already loaded, the path is empty, the file cannot be read or is not well-formed.
    bool LoadFile(const std::wstring& path);
    // As LoadFile, from text; an encoding named in the text's declaration is ignored.
    bool LoadXml(std::wstring_view xml);
    // False when there is no document; throws XmlError when the file cannot be written.
    bool Save(const std::wstring& path);
    // The document as Save writes it: in its declared encoding when that text reads back as
    // the same document, else in UTF-8; nothing without a document or when neither reads back.
    std::optional<std::string> SavedText() const;

    xmlDoc* Document() const { return document_; }
    // The document as a node, the parent to append a document element to; null without one.
    xmlNode* DocumentNode() const { return reinterpret_cast<xmlNode*>(document_); }

    // Every element named "root" in the document, and their count when asked.
    bool GetRootElements(XmlNodeList& list, long* count = nullptr);
    // The value of the node's attribute; false, with value untouched, when the node is null,
    // the name empty or the attribute absent.
    static bool GetAttribute(const xmlNode* node, std::wstring_view name, std::wstring& value);
    // The concatenated text of the node and its descendants, taken whole. Entity references
    // that were left in the document are not expanded.
    static std::wstring GetText(const xmlNode* node);

    // A new element of this document, not yet attached anywhere.
    bool CreateElement(std::wstring_view name, xmlNode*& element);
    // False when the element is null or the name empty.
    bool SetAttribute(xmlNode* element, std::wstring_view name, std::wstring_view value);
    // Runs the XPath on the context node, or on the document element when it is null; true
    // when there is a document (the list may be empty).
    bool SelectNodes(std::wstring_view xpath, xmlNode* context, XmlNodeList& list);
    // The first node the XPath selects; true when one was found.
    bool SelectSingleNode(std::wstring_view xpath, xmlNode* context, xmlNode*& node);
    // Moves the child (created, removed or attached elsewhere) to the end of the parent.
    bool AppendChild(xmlNode* parent, xmlNode* child, xmlNode** appended = nullptr);
    // Detaches the child from its parent; the removed node may be appended again.
    bool RemoveChild(xmlNode* parent, xmlNode* child, xmlNode** removed = nullptr);
    // The list's next node; false at the end.
    static bool NextNode(XmlNodeList& list, xmlNode*& node);

  private:
    bool Parse(const std::string& bytes, bool ignoreDeclaredEncoding);
    void CheckOwnNode(const xmlNode* node) const;
    void TrackDetached(xmlNode* node);

    xmlDoc* document_ = nullptr;
    // Nodes that left the tree or never joined it; those still detached at Close are freed.
    std::vector<xmlNode*> detached_;
};
