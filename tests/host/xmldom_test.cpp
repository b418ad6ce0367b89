// The XML DOM: lookups by name in document order, inside an element's own subtree only.
#include "host/xmldom.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "common/errors.h"

namespace kf {
namespace {

// Each element's own text is its number in document order and a ".", so found lists compare
// by number.
std::string Tree() {
  // Nested elements of the same name, siblings after subtrees, and names at several depths.
  return "<R>"
         "<A>1.<B>2.<A>3.</A><C>4.</C></B><A>5.<A>6.</A></A></A>"
         "<B>7.</B>"
         "<C>8.<A>9.<B>10.<C>11.</C></B></A></C>"
         "<A>12.</A>"
         "</R>";
}

// The element's own number (its first text, before any child element).
std::string Own(const XmlElement& e) {
  const std::string t = e.Text();
  return t.substr(0, t.find('.'));
}

std::vector<std::string> Numbers(const XmlNodeList& list) {
  std::vector<std::string> out;
  for (const XmlElement& e : list.items()) out.push_back(Own(e));
  return out;
}

TEST(XmlDom, LookupsByNameFollowDocumentOrderWithinTheSubtree) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML(Tree()));
  EXPECT_EQ(Numbers(doc.getElementsByTagName("A")), (std::vector<std::string>{"1", "3", "5", "6", "9", "12"}));
  EXPECT_EQ(Numbers(doc.getElementsByTagName("B")), (std::vector<std::string>{"2", "7", "10"}));
  EXPECT_EQ(doc.Count("C"), 3);
  EXPECT_EQ(doc.Count("R"), 1);
  EXPECT_EQ(doc.Count("Z"), 0);

  struct Case {
    std::string element;  // own number of the element searched below
    std::string name;
    std::vector<std::string> found;
  } cases[] = {
      {"1", "A", {"3", "5", "6"}},  // not itself; nested A's included
      {"1", "B", {"2"}},
      {"1", "C", {"4"}},
      {"2", "A", {"3"}},
      {"5", "A", {"6"}},
      {"6", "A", {}},  // a leaf
      {"8", "A", {"9"}},
      {"8", "C", {"11"}},  // not itself
      {"9", "C", {"11"}},
      {"12", "A", {}},  // the last element: nothing after it leaks in
      {"7", "C", {}},
  };
  std::map<std::string, XmlElement> byNumber;
  for (const char* n : {"A", "B", "C"})
    for (const XmlElement& e : doc.getElementsByTagName(n).items()) byNumber[Own(e)] = e;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element + " / " + c.name);
    const XmlElement& e = byNumber.at(c.element);
    EXPECT_EQ(Numbers(e.getElementsByTagName(c.name)), c.found);
    XmlElement first = e.FirstElement(c.name);
    EXPECT_EQ(first.IsNull(), c.found.empty());
    if (!c.found.empty()) {
      EXPECT_EQ(Own(first), c.found.front());
    }
    EXPECT_EQ(e.FirstTextOrEmpty(c.name).empty(), c.found.empty());
  }
  // Elements reached by sibling and child steps search their own subtrees too.
  XmlElement b7 = byNumber.at("1").nextSibling();
  EXPECT_EQ(Own(b7), "7");
  EXPECT_EQ(Numbers(b7.nextSibling().getElementsByTagName("B")), (std::vector<std::string>{"10"}));
  EXPECT_EQ(Numbers(doc.Root().SelectNodes("A")), (std::vector<std::string>{"1", "12"}));
  EXPECT_EQ(Numbers(doc.Root().getElementsByTagName("A")), Numbers(doc.getElementsByTagName("A")));
}

TEST(XmlDom, ReloadingReplacesTheContentAndItsIndex) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML("<R><Old>1</Old></R>"));
  EXPECT_EQ(doc.FirstText("Old"), "1");
  ASSERT_TRUE(doc.LoadXML("<R><New>2</New></R>"));
  EXPECT_EQ(doc.Count("Old"), 0);
  EXPECT_EQ(doc.FirstText("New"), "2");
  // Text that is not XML leaves an empty document.
  EXPECT_FALSE(doc.LoadXML("<R><New>"));
  EXPECT_EQ(doc.Count("New"), 0);
  EXPECT_TRUE(doc.Root().IsNull());
  EXPECT_EQ(doc.FirstTextOrEmpty("New"), "");
}

// A bad answer's load error names the parser's reason and the byte where it stopped, so that
// a message built on it points into the answer; a good load clears it.
TEST(XmlDom, LoadErrorSaysWhereTheAnswerBroke) {
  struct Case {
    std::string text, error;
  };
  const Case cases[] = {
      {"<R><A></B></R>", "Start-end tags mismatch at offset 8"},  // the closing tag's name
      {"<R><New>", "Start-end tags mismatch at offset 7"},        // cut off inside the root
      {"<R a=1/>", "Error parsing element attribute at offset 5"},
      {"FARE NOT FOUND", "No document element found at offset 14"},  // a screen, not XML
      {"", "No document element found at offset 0"},
  };
  XmlDocument doc;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(doc.LoadXML(c.text));
    EXPECT_EQ(doc.LoadError(), c.error);
    ASSERT_TRUE(doc.LoadXML("<R/>"));
    EXPECT_EQ(doc.LoadError(), "");
  }
}

// Many distinct names, with prefixes and lengths in common, each repeated: every name keeps
// its own elements however large the name table has to grow.
TEST(XmlDom, ManyNamesEachFindTheirOwnElements) {
  std::string xml = "<R>";
  for (int round = 0; round < 3; ++round)
    for (int n = 0; n < 300; ++n)
      xml += "<N" + std::to_string(n) + ">" + std::to_string(round) + "</N" + std::to_string(n) + ">";
  xml += "</R>";
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML(xml));
  for (int n = 0; n < 300; ++n) {
    const std::string name = "N" + std::to_string(n);
    ASSERT_EQ(doc.Count(name), 3) << name;
    EXPECT_EQ(Numbers(doc.getElementsByTagName(name)), (std::vector<std::string>{"0", "1", "2"})) << name;
  }
  EXPECT_EQ(doc.Count("N300"), 0);
  EXPECT_EQ(doc.Count("N"), 0);
  EXPECT_EQ(doc.Count(""), 0);
}

TEST(XmlDom, MissingElementsRaiseObjectNotSet) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML("<R><A/></R>"));
  for (const std::function<void()>& read : std::vector<std::function<void()>>{
           [&] { doc.FirstText("B"); },
           [&] { doc.FirstElement("A").FirstText("B"); },
           [&] { doc.getElementsByTagName("B").Item(0).getElementsByTagName("C"); },
           [&] { doc.FirstElement("B").nextSibling(); },
       }) {
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::kObjectNotSet);
    }
  }
}

TEST(XmlDom, DeepNestingIsWalkedWithoutRecursion) {
  std::string text;
  const int depth = 20000;
  for (int i = 0; i < depth; ++i) text += "<D>";
  text += "<E>x</E>";
  for (int i = 0; i < depth; ++i) text += "</D>";
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML(text));
  EXPECT_EQ(doc.Count("D"), depth);
  EXPECT_EQ(doc.FirstElement("D").FirstText("E"), "x");
  EXPECT_EQ(doc.Root().Text(), "x");
}

}  // namespace
}  // namespace kf
