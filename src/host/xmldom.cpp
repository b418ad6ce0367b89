#include "host/xmldom.h"

#include <algorithm>
#include <cstdint>
#include <pugixml.hpp>
#include <string_view>

#include "common/codepage.h"
#include "common/errors.h"

namespace kf {

// Tag names to their ids: open addressing in a power-of-two table with FNV-1a hashes, which
// for the few dozen short names of an answer costs less than a general hash map.
class NameTable {
 public:
  void clear() {
    slots_.clear();
    used_ = 0;
  }
  void reserve(size_t names) {
    size_t size = 16;
    while (size < 2 * names) size *= 2;
    if (size > slots_.size()) Rehash(size);
  }
  // The name's id; a new name gets `next`. second: whether the name was new.
  std::pair<uint32_t, bool> try_emplace(std::string_view name, uint32_t next) {
    if (2 * (used_ + 1) > slots_.size()) Rehash(slots_.empty() ? 64 : 2 * slots_.size());
    const uint32_t h = Hash(name);
    Slot& s = slots_[Index(name, h)];
    if (s.used) return {s.id, false};
    s = Slot{name, next, h, true};
    ++used_;
    return {next, true};
  }
  // The name's id, or nullptr when no element has that name.
  const uint32_t* find(std::string_view name) const {
    if (slots_.empty()) return nullptr;
    const Slot& s = slots_[Index(name, Hash(name))];
    return s.used ? &s.id : nullptr;
  }

 private:
  struct Slot {
    std::string_view name;
    uint32_t id = 0, hash = 0;
    bool used = false;
  };
  static uint32_t Hash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
  // The name's slot, or the free slot where it belongs (the table is never full).
  size_t Index(std::string_view name, uint32_t h) const {
    const size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used || (s.hash == h && s.name == name)) return i;
    }
  }
  void Rehash(size_t size) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size, Slot{});
    for (const Slot& s : old)
      if (s.used) slots_[Index(s.name, s.hash)] = s;
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

// Every element of one document in document order, with where its subtree ends, and the
// numbers of the elements of each tag name. Element i's subtree holds the elements numbered
// from i + 1 up to, not including, all[i].end.
struct XmlIndex {
  struct Element {
    pugi::xml_node_struct* node;
    uint32_t end;
  };
  // A name's elements: ordered[first] up to, not including, ordered[first + count].
  struct Run {
    uint32_t first = 0, count = 0;
  };
  using Range = std::pair<const uint32_t*, const uint32_t*>;

  std::vector<Element> all;
  // The element numbers of every name in one array, name by name, each name's in document
  // order; one array instead of one list per name spares an allocation per name and list growth.
  std::vector<uint32_t> ordered;
  // Keys view the names held by the document, which outlives the index's use.
  NameTable nameIds;
  std::vector<Run> runs;  // by name id

  void Build(const pugi::xml_node& root);
  // The numbers of the elements of that name; an empty range when there are none.
  Range Named(std::string_view name) const {
    const uint32_t* id = nameIds.find(name);
    if (id == nullptr) return {nullptr, nullptr};
    const Run& r = runs[*id];
    const uint32_t* first = ordered.data() + r.first;
    return {first, first + r.count};
  }
  // The numbers of that name inside element order's subtree: [first, last).
  Range Below(uint32_t order, std::string_view name) const;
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
void Collect(const pugi::xml_node& from, std::string_view name, std::vector<XmlElement>& out) {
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
  ordered.clear();
  nameIds.clear();
  runs.clear();
  // Walk in document order, noting each element's name id; an element's subtree ends when
  // the walk leaves it.
  std::vector<uint32_t> ids;
  ids.reserve(all.capacity());
  std::vector<uint32_t> open;
  for (pugi::xml_node c = FirstChildElement(root); c;) {
    const auto order = static_cast<uint32_t>(all.size());
    all.push_back(Element{c.internal_object(), order + 1});
    const auto [id, added] = nameIds.try_emplace(std::string_view(c.name()), static_cast<uint32_t>(runs.size()));
    if (added) runs.emplace_back();
    ++runs[id].count;
    ids.push_back(id);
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
  // Each name's run starts where the previous name's ends; filling in document order keeps
  // every run sorted.
  uint32_t next = 0;
  for (Run& r : runs) {
    r.first = next;
    next += r.count;
  }
  ordered.resize(all.size());
  std::vector<uint32_t> filled(runs.size(), 0);
  for (uint32_t order = 0; order < ids.size(); ++order) {
    const uint32_t id = ids[order];
    ordered[runs[id].first + filled[id]++] = order;
  }
}

XmlIndex::Range XmlIndex::Below(uint32_t order, std::string_view name) const {
  const auto [begin, end] = Named(name);
  if (begin == end || order >= all.size()) return {nullptr, nullptr};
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

XmlNodeList XmlElement::SelectNodes(std::string_view name) const {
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

XmlNodeList XmlElement::getElementsByTagName(std::string_view name) const {
  if (IsNull()) NotSet();
  if (index_ != nullptr) {
    auto [first, last] = index_->Below(order_, name);
    return ListOf(first, last, *index_);
  }
  std::vector<XmlElement> out;
  Collect(Node(node_), name, out);
  return XmlNodeList(std::move(out));
}

XmlElement XmlElement::FirstElement(std::string_view name) const {
  if (IsNull()) NotSet();
  if (index_ != nullptr) {
    auto [first, last] = index_->Below(order_, name);
    return first != last ? index_->At(*first) : XmlElement();
  }
  return getElementsByTagName(name).Item(0);
}

std::string XmlElement::FirstText(std::string_view name) const { return FirstElement(name).Text(); }

std::string XmlElement::FirstTextOrEmpty(std::string_view name) const {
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
    loadError_ = std::string(r.description()) + " at offset " + std::to_string(r.offset);
    return false;
  }
  loadError_.clear();
  // Answers hold an element every few dozen bytes and a few dozen distinct names; reserving
  // for that spares the regrowth while the index is built.
  index_->all.reserve(text.size() / 32);
  index_->nameIds.reserve(64);
  index_->runs.reserve(64);
  index_->Build(*doc_);
  return true;
}

XmlNodeList XmlDocument::getElementsByTagName(std::string_view name) const {
  const auto [first, last] = index_->Named(name);
  return first == last ? XmlNodeList() : ListOf(first, last, *index_);
}

long XmlDocument::Count(std::string_view name) const {
  const auto [first, last] = index_->Named(name);
  return static_cast<long>(last - first);
}

XmlElement XmlDocument::FirstElement(std::string_view name) const {
  const auto [first, last] = index_->Named(name);
  return first == last ? XmlElement() : index_->At(*first);
}

std::string XmlDocument::FirstText(std::string_view name) const { return FirstElement(name).Text(); }

std::string XmlDocument::FirstTextOrEmpty(std::string_view name) const {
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
