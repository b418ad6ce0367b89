#include "host/xmldom.h"

#include <pugixml.hpp>

#include "common/codepage.h"
#include "common/errors.h"

namespace kf {

namespace {
[[noreturn]] void NotSet() { throw RuntimeError(err::kObjectNotSet, "Object variable or With block variable not set"); }

void Collect(const pugi::xml_node& from, const std::string& name, std::vector<XmlElement>& out) {
  for (pugi::xml_node c = from.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    if (name == c.name()) out.emplace_back(c);
    Collect(c, name, out);
  }
}

void AppendText(const pugi::xml_node& n, std::string& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.value();
    else if (c.type() == pugi::node_element)
      AppendText(c, out);
  }
}
}  // namespace

XmlElement XmlNodeList::Item(long i) const {
  if (i < 0 || i >= length()) return XmlElement();
  return items_[static_cast<size_t>(i)];
}

XmlElement::XmlElement() : node_(std::make_unique<pugi::xml_node>()) {}
XmlElement::XmlElement(const pugi::xml_node& node) : node_(std::make_unique<pugi::xml_node>(node)) {}
XmlElement::~XmlElement() = default;
XmlElement::XmlElement(const XmlElement& o) : node_(std::make_unique<pugi::xml_node>(*o.node_)) {}
XmlElement& XmlElement::operator=(const XmlElement& o) {
  *node_ = *o.node_;
  return *this;
}

bool XmlElement::IsNull() const { return !*node_; }

std::string XmlElement::Text() const {
  if (IsNull()) NotSet();
  std::string s;
  AppendText(*node_, s);
  return Utf8ToCp1252(s);
}

std::string XmlElement::nodeName() const {
  if (IsNull()) NotSet();
  return node_->name();
}

XmlElement XmlElement::nextSibling() const {
  if (IsNull()) NotSet();
  pugi::xml_node n = node_->next_sibling();
  while (n && n.type() != pugi::node_element) n = n.next_sibling();
  return n ? XmlElement(n) : XmlElement();
}

XmlNodeList XmlElement::SelectNodes(const std::string& name) const {
  if (IsNull()) NotSet();
  std::vector<XmlElement> out;
  for (pugi::xml_node c = node_->first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && name == c.name()) out.emplace_back(c);
  return XmlNodeList(std::move(out));
}

XmlNodeList XmlElement::getElementsByTagName(const std::string& name) const {
  if (IsNull()) NotSet();
  std::vector<XmlElement> out;
  Collect(*node_, name, out);
  return XmlNodeList(std::move(out));
}

std::string XmlElement::FirstText(const std::string& name) const { return getElementsByTagName(name).Item(0).Text(); }

std::string XmlElement::FirstTextOrEmpty(const std::string& name) const {
  XmlElement e = getElementsByTagName(name).Item(0);
  return e.IsNull() ? std::string() : e.Text();
}

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
XmlDocument::~XmlDocument() = default;

bool XmlDocument::LoadXML(const std::string& text) {
  doc_->reset();
  pugi::xml_parse_result r = doc_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    doc_->reset();
    return false;
  }
  return true;
}

XmlNodeList XmlDocument::getElementsByTagName(const std::string& name) const {
  std::vector<XmlElement> out;
  Collect(*doc_, name, out);
  return XmlNodeList(std::move(out));
}

std::string XmlDocument::FirstText(const std::string& name) const { return getElementsByTagName(name).Item(0).Text(); }

std::string XmlDocument::FirstTextOrEmpty(const std::string& name) const {
  XmlElement e = getElementsByTagName(name).Item(0);
  return e.IsNull() ? std::string() : e.Text();
}

XmlElement XmlDocument::Root() const { return XmlElement(doc_->document_element()); }

std::string XmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

}  // namespace kf
