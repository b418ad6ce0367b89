#include "host/xmldom.h"

#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "common/codepage.h"
#include "common/errors.h"

namespace kf {

// Every element of one document in document order, with where its subtree ends, and the
// numbers of the elements of each tag name. Element i's subtree holds the elements numbered
// from i + 1 up to, not including, all[i].end.
struct XmlIndex {
  struct Element {
    pugi::xml_node_struct* node;
    uint32_t end;
  };
  std::vector<Element> all;
  // Keys view the names held by the document, which outlives the index's use.
  std::unordered_map<std::string_view, std::vector<uint32_t>> byName;

  void Build(const pugi::xml_node& root);
  const std::vector<uint32_t>* Named(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
  }
  // The numbers of that name inside element order's subtree: [first, last).
  std::pair<const uint32_t*, const uint32_t*> Below(uint32_t order, const std::string& name) const;
  XmlElement At(uint32_t order) const { return XmlElement(all[order].node, this, order); }
};

namespace {
[[noreturn]] void NotSet() { throw RuntimeError(err::kObjectNotSet, "Object variable or With block variable not set"); }

pugi::xml_node Node(pugi::xml_node_struct* n) { return pugi::xml_node(n); }

pugi::xml_node FirstChildElement(const pugi::xml_node& n) {
  pugi::xml_node c = n.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

pugi::xml_node NextSiblingElement(const pugi::xml_node& n) {
  pugi::xml_node c = n.next_sibling();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

// Descendant elements of that name in document order, by walking the subtree (elements
// without an index only).
void Collect(const pugi::xml_node& from, const std::string& name, std::vector<XmlElement>& out) {
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = FirstChildElement(from); c;) {
    if (name == c.name()) out.emplace_back(c.internal_object(), nullptr, 0);
    pugi::xml_node down = FirstChildElement(c);
    if (down) {
      stack.push_back(c);
      c = down;
      continue;
    }
    c = NextSiblingElement(c);
    while (!c && !stack.empty()) {
      c = NextSiblingElement(stack.back());
      stack.pop_back();
    }
  }
}

// All text below n in document order, without recursion (answers may nest deeply).
void AppendText(const pugi::xml_node& n, std::string& out) {
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = n.first_child(); c;) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
    if (c.type() == pugi::node_element && c.first_child()) {
      stack.push_back(c);
      c = c.first_child();
      continue;
    }
    c = c.next_sibling();
    while (!c && !stack.empty()) {
      c = stack.back().next_sibling();
      stack.pop_back();
    }
  }
}

XmlNodeList ListOf(const uint32_t* first, const uint32_t* last, const XmlIndex& index) {
  std::vector<XmlElement> out;
  out.reserve(static_cast<size_t>(last - first));
  for (const uint32_t* o = first; o != last; ++o) out.push_back(index.At(*o));
  return XmlNodeList(std::move(out));
}
}  // namespace

void XmlIndex::Build(const pugi::xml_node& root) {
  all.clear();
  byName.clear();
  // Walk in document order; an element's subtree ends when the walk leaves it.
  std::vector<uint32_t> open;
  for (pugi::xml_node c = FirstChildElement(root); c;) {
    const auto order = static_cast<uint32_t>(all.size());
    all.push_back(Element{c.internal_object(), order + 1});
    byName[std::string_view(c.name())].push_back(order);
    pugi::xml_node down = FirstChildElement(c);
    if (down) {
      open.push_back(order);
      c = down;
      continue;
    }
    c = NextSiblingElement(c);
    while (!c && !open.empty()) {
      Element& parent = all[open.back()];
      parent.end = static_cast<uint32_t>(all.size());
      c = NextSiblingElement(Node(parent.node));
      open.pop_back();
    }
  }
}

std::pair<const uint32_t*, const uint32_t*> XmlIndex::Below(uint32_t order, const std::string& name) const {
  const std::vector<uint32_t>* named = Named(name);
  if (named == nullptr || order >= all.size()) return {nullptr, nullptr};
  const uint32_t* begin = named->data();
  const uint32_t* end = begin + named->size();
  const uint32_t* first = std::upper_bound(begin, end, order);
  const uint32_t* last = std::lower_bound(first, end, all[order].end);
  return {first, last};
}

XmlElement XmlNodeList::Item(long i) const {
  if (i < 0 || i >= length()) return XmlElement();
  return items_[static_cast<size_t>(i)];
}

std::string XmlElement::Text() const {
  if (IsNull()) NotSet();
  std::string s;
  AppendText(Node(node_), s);
  return Utf8ToCp1252(s);
}

std::string XmlElement::nodeName() const {
  if (IsNull()) NotSet();
  return Node(node_).name();
}

XmlElement XmlElement::Indexed(pugi::xml_node_struct* node, unsigned order) const {
  if (index_ != nullptr && order < index_->all.size() && index_->all[order].node == node)
    return XmlElement(node, index_, order);
  return XmlElement(node, nullptr, 0);
}

XmlElement XmlElement::nextSibling() const {
  if (IsNull()) NotSet();
  pugi::xml_node n = NextSiblingElement(Node(node_));
  if (!n) return XmlElement();
  // In document order the next sibling comes right after this element's subtree.
  return Indexed(n.internal_object(), index_ != nullptr ? index_->all[order_].end : 0);
}

XmlNodeList XmlElement::SelectNodes(const std::string& name) const {
  if (IsNull()) NotSet();
  std::vector<XmlElement> out;
  unsigned order = order_ + 1;  // the first child follows its parent
  for (pugi::xml_node c = FirstChildElement(Node(node_)); c; c = NextSiblingElement(c)) {
    XmlElement child = Indexed(c.internal_object(), order);
    if (name == c.name()) out.push_back(child);
    if (child.index_ != nullptr) order = index_->all[child.order_].end;
  }
  return XmlNodeList(std::move(out));
}

XmlNodeList XmlElement::getElementsByTagName(const std::string& name) const {
  if (IsNull()) NotSet();
  if (index_ != nullptr) {
    auto [first, last] = index_->Below(order_, name);
    return ListOf(first, last, *index_);
  }
  std::vector<XmlElement> out;
  Collect(Node(node_), name, out);
  return XmlNodeList(std::move(out));
}

XmlElement XmlElement::FirstElement(const std::string& name) const {
  if (IsNull()) NotSet();
  if (index_ != nullptr) {
    auto [first, last] = index_->Below(order_, name);
    return first != last ? index_->At(*first) : XmlElement();
  }
  return getElementsByTagName(name).Item(0);
}

std::string XmlElement::FirstText(const std::string& name) const { return FirstElement(name).Text(); }

std::string XmlElement::FirstTextOrEmpty(const std::string& name) const {
  XmlElement e = FirstElement(name);
  return e.IsNull() ? std::string() : e.Text();
}

XmlDocument::XmlDocument() : doc_(std::make_unique<pugi::xml_document>()), index_(std::make_unique<XmlIndex>()) {}
XmlDocument::~XmlDocument() = default;

bool XmlDocument::LoadXML(const std::string& text) {
  doc_->reset();
  index_ = std::make_unique<XmlIndex>();
  pugi::xml_parse_result r = doc_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) {
    doc_->reset();
    return false;
  }
  // Answers hold an element every few dozen bytes and a few dozen distinct names; reserving
  // for that spares the regrowth while the index is built.
  index_->all.reserve(text.size() / 32);
  index_->byName.reserve(64);
  index_->Build(*doc_);
  return true;
}

XmlNodeList XmlDocument::getElementsByTagName(const std::string& name) const {
  const std::vector<uint32_t>* named = index_->Named(name);
  if (named == nullptr) return XmlNodeList();
  return ListOf(named->data(), named->data() + named->size(), *index_);
}

long XmlDocument::Count(const std::string& name) const {
  const std::vector<uint32_t>* named = index_->Named(name);
  return named == nullptr ? 0 : static_cast<long>(named->size());
}

XmlElement XmlDocument::FirstElement(const std::string& name) const {
  const std::vector<uint32_t>* named = index_->Named(name);
  return named == nullptr || named->empty() ? XmlElement() : index_->At(named->front());
}

std::string XmlDocument::FirstText(const std::string& name) const { return FirstElement(name).Text(); }

std::string XmlDocument::FirstTextOrEmpty(const std::string& name) const {
  XmlElement e = FirstElement(name);
  return e.IsNull() ? std::string() : e.Text();
}

XmlElement XmlDocument::Root() const {
  // The document element is the first element in document order.
  return index_->all.empty() ? XmlElement() : index_->At(0);
}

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
