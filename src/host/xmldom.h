// A small read-only XML DOM over pugixml with the operations the windows use: element lists
// by tag name in document order, items, text, child selection, next sibling and tag name.
// Texts come back in Windows-1252, as the rest of the program keeps them.
//
// Loading an answer walks its tree once: every element gets its number in document order and
// the end of its subtree's numbers, and is filed under its tag name. Elements carry their
// number, so a lookup by name, on the document or below any element, is a binary search in
// that name's list instead of a new walk over the tree; reading many names from one answer
// stays linear in the answer's size.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace kf {

class XmlNodeList;
struct XmlIndex;

class XmlElement {
 public:
  // A null element: every read but IsNull raises RuntimeError 91.
  XmlElement() = default;
  // An element of a loaded document: index is that document's index and order the element's
  // place in it; without an index, lookups below the element walk its subtree.
  XmlElement(pugi::xml_node_struct* node, const XmlIndex* index, unsigned order)
      : node_(node), index_(index), order_(order) {}

  bool IsNull() const { return node_ == nullptr; }
  // The element's text content (all descendant text), converted to Windows-1252.
  std::string Text() const;
  std::string nodeName() const;
  // The following sibling element; a null element after the last one.
  XmlElement nextSibling() const;
  // Child elements of that name.
  XmlNodeList SelectNodes(std::string_view name) const;
  // Descendant elements of that name, in document order.
  XmlNodeList getElementsByTagName(std::string_view name) const;
  // The first descendant of that name; a null element when there is none.
  XmlElement FirstElement(std::string_view name) const;
  // Text of the first descendant of that name; raises RuntimeError 91 when there is none.
  std::string FirstText(std::string_view name) const;
  // Text of the first descendant of that name, or "" when there is none.
  std::string FirstTextOrEmpty(std::string_view name) const;

 private:
  // The element found at order or, should the index not know it there, an unindexed one.
  XmlElement Indexed(pugi::xml_node_struct* node, unsigned order) const;

  pugi::xml_node_struct* node_ = nullptr;
  const XmlIndex* index_ = nullptr;
  unsigned order_ = 0;
};

// Elements found by tag name, in document order.
class XmlNodeList {
 public:
  XmlNodeList() = default;
  explicit XmlNodeList(std::vector<XmlElement> items) : items_(std::move(items)) {}
  long length() const { return static_cast<long>(items_.size()); }
  // Element i counted from 0; a missing item is an empty element whose reads raise
  // RuntimeError 91 (the tests that make a read safe are the callers').
  XmlElement Item(long i) const;
  const std::vector<XmlElement>& items() const& { return items_; }
  // On a list that is about to go (a lookup's result used in place) the items move out, so
  // that looping over them stays safe.
  std::vector<XmlElement> items() && { return std::move(items_); }

 private:
  std::vector<XmlElement> items_;
};

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  // Parses the answer, replacing the previous content, and indexes its elements by name.
  // Text that is not well-formed XML loads as an empty document, so every element test finds
  // nothing; LoadError then says where and why it broke. Elements taken from the previous
  // content must not be used afterwards.
  bool LoadXML(const std::string& text);
  // Why the last LoadXML failed, with the byte offset into the answer where the parser stopped
  // ("Start-end tags mismatch at offset 6"); "" after a successful load.
  const std::string& LoadError() const { return loadError_; }
  XmlNodeList getElementsByTagName(std::string_view name) const;
  long Count(std::string_view name) const;
  // The first element of that name in the document; a null element when there is none.
  XmlElement FirstElement(std::string_view name) const;
  std::string FirstText(std::string_view name) const;
  std::string FirstTextOrEmpty(std::string_view name) const;
  XmlElement Root() const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
  std::unique_ptr<XmlIndex> index_;
  std::string loadError_;
};

// Escapes a value for insertion into an XML request as element text.
std::string XmlEscape(const std::string& text);

}  // namespace kf
