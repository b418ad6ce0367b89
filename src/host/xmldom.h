// A small read-only XML DOM over pugixml with the operations the windows use:
// element lists by tag name in document order, items, text, child selection, next sibling
// and tag name. Texts come back in Windows-1252, as the rest of the program keeps them.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace kf {

class XmlNodeList;

class XmlElement {
 public:
  XmlElement();
  explicit XmlElement(const pugi::xml_node& node);
  ~XmlElement();
  XmlElement(const XmlElement&);
  XmlElement& operator=(const XmlElement&);

  bool IsNull() const;
  // The element's text content (all descendant text), converted to Windows-1252.
  std::string Text() const;
  std::string nodeName() const;
  // The following sibling element; a null element after the last one.
  XmlElement nextSibling() const;
  // Child elements of that name.
  XmlNodeList SelectNodes(const std::string& name) const;
  // Descendant elements of that name, in document order.
  XmlNodeList getElementsByTagName(const std::string& name) const;
  // Text of the first descendant of that name; raises RuntimeError 91 when there is none.
  std::string FirstText(const std::string& name) const;
  // Text of the first descendant of that name, or "" when there is none.
  std::string FirstTextOrEmpty(const std::string& name) const;

 private:
  std::unique_ptr<pugi::xml_node> node_;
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
  const std::vector<XmlElement>& items() const { return items_; }

 private:
  std::vector<XmlElement> items_;
};

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  // Parses the answer, replacing the previous content. Text that is not well-formed XML
  // loads as an empty document, so every element test finds nothing.
  bool LoadXML(const std::string& text);
  XmlNodeList getElementsByTagName(const std::string& name) const;
  long Count(const std::string& name) const { return getElementsByTagName(name).length(); }
  std::string FirstText(const std::string& name) const;
  std::string FirstTextOrEmpty(const std::string& name) const;
  XmlElement Root() const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

// Escapes a value for insertion into an XML request as element text.
std::string XmlEscape(const std::string& text);

}  // namespace kf
