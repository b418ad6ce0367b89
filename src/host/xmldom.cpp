#include "host/xmldom.h"

#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>

#include "common/codepage.h"
#include "common/errors.h"

namespace kf {

// Every element of one document filed by tag name, in document order. order numbers the
// elements in document order; an element's subtree holds the elements numbered from its own
// number + 1 up to, not including, its end.
struct XmlIndex {
  struct Entry {
    uint32_t order;
    pugi::xml_node_struct* node;
  };
  struct Range {
    uint32_t order;
    uint32_t end;
  };
  // Keys view the names held by the document, which outlives the index's use.
  std::unordered_map<std::string_view, std::vector<Entry>> byName;
  std::unordered_map<const pugi::xml_node_struct*, Range> ranges;

  void Build(const pugi::xml_node& root);
  const std::vector<Entry>* Named(const std::string& name) const {
    auto it = byName.find(name);
    return it == byName.end() ? nullptr : &it->second;
  }
  // The entries of that name inside the element's subtree: [first, last).
  std::pair<const Entry*, const Entry*> Below(const pugi::xml_node_struct* element, const std::string& name) const;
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
void Collect(const pugi::xml_node& from, const std::string& name, const XmlIndex* index, std::vector<XmlElement>& out) {
  std::vector<pugi::xml_node> stack;
  for (pugi::xml_node c = FirstChildElement(from); c;) {
    if (name == c.name()) out.emplace_back(c.internal_object(), index);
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

void AppendText(const pugi::xml_node& n, std::string& out) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
      out += c.value();
    else if (c.type() == pugi::node_element)
      AppendText(c, out);
  }
}

XmlNodeList ListOf(const XmlIndex::Entry* first, const XmlIndex::Entry* last, const XmlIndex* index) {
  std::vector<XmlElement> out;
  out.reserve(static_cast<size_t>(last - first));
  for (const XmlIndex::Entry* e = first; e != last; ++e) out.emplace_back(e->node, index);
  return XmlNodeList(std::move(out));
}
}  // namespace

void XmlIndex::Build(const pugi::xml_node& root) {
  byName.clear();
  ranges.clear();
  uint32_t next = 0;
  // Walk in document order; an element's range closes when the walk leaves its subtree.
  std::vector<pugi::xml_node> open;
  for (pugi::xml_node c = FirstChildElement(root); c;) {
    const uint32_t order = next++;
    byName[std::string_view(c.name())].push_back(Entry{order, c.internal_object()});
    ranges[c.internal_object()] = Range{order, order + 1};
    pugi::xml_node down = FirstChildElement(c);
    if (down) {
      open.push_back(c);
      c = down;
      continue;
    }
    c = NextSiblingElement(c);
    while (!c && !open.empty()) {
      ranges[open.back().internal_object()].end = next;
      c = NextSiblingElement(open.back());
      open.pop_back();
    }
  }
}

std::pair<const XmlIndex::Entry*, const XmlIndex::Entry*> XmlIndex::Below(const pugi::xml_node_struct* element,
                                                                          const std::string& name) const {
  const std::vector<Entry>* named = Named(name);
  auto range = ranges.find(element);
  if (named == nullptr || named->empty() || range == ranges.end()) return {nullptr, nullptr};
  const Range r = range->second;
  const Entry* begin = named->data();
  const Entry* end = begin + named->size();
  const Entry* first = std::upper_bound(begin, end, r.order, [](uint32_t o, const Entry& e) { return o < e.order; });
  const Entry* last = std::lower_bound(first, end, r.end, [](const Entry& e, uint32_t o) { return e.order < o; });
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

XmlElement XmlElement::nextSibling() const {
  if (IsNull()) NotSet();
  pugi::xml_node n = NextSiblingElement(Node(node_));
  return n ? XmlElement(n.internal_object(), index_) : XmlElement();
}

XmlNodeList XmlElement::SelectNodes(const std::string& name) const {
  if (IsNull()) NotSet();
  std::vector<XmlElement> out;
  for (pugi::xml_node c = FirstChildElement(Node(node_)); c; c = NextSiblingElement(c))
    if (name == c.name()) out.emplace_back(c.internal_object(), index_);
  return XmlNodeList(std::move(out));
}

XmlNodeList XmlElement::getElementsByTagName(const std::string& name) const {
  if (IsNull()) NotSet();
  if (index_ != nullptr) {
    auto [first, last] = index_->Below(node_, name);
    return ListOf(first, last, index_);
  }
  std::vector<XmlElement> out;
  Collect(Node(node_), name, index_, out);
  return XmlNodeList(std::move(out));
}

XmlElement XmlElement::FirstElement(const std::string& name) const {
  if (IsNull()) NotSet();
  if (index_ != nullptr) {
    auto [first, last] = index_->Below(node_, name);
    return first != last ? XmlElement(first->node, index_) : XmlElement();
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
  index_->Build(*doc_);
  return true;
}

XmlNodeList XmlDocument::getElementsByTagName(const std::string& name) const {
  const std::vector<XmlIndex::Entry>* named = index_->Named(name);
  if (named == nullptr) return XmlNodeList();
  return ListOf(named->data(), named->data() + named->size(), index_.get());
}

long XmlDocument::Count(const std::string& name) const {
  const std::vector<XmlIndex::Entry>* named = index_->Named(name);
  return named == nullptr ? 0 : static_cast<long>(named->size());
}

XmlElement XmlDocument::FirstElement(const std::string& name) const {
  const std::vector<XmlIndex::Entry>* named = index_->Named(name);
  return named == nullptr || named->empty() ? XmlElement() : XmlElement(named->front().node, index_.get());
}

std::string XmlDocument::FirstText(const std::string& name) const { return FirstElement(name).Text(); }

std::string XmlDocument::FirstTextOrEmpty(const std::string& name) const {
  XmlElement e = FirstElement(name);
  return e.IsNull() ? std::string() : e.Text();
}

XmlElement XmlDocument::Root() const {
  pugi::xml_node root = doc_->document_element();
  return root ? XmlElement(root.internal_object(), index_.get()) : XmlElement();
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
