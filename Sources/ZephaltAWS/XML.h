#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zephalt {

/// One element of a parsed XML document: its name as written (a namespace prefix stays part of
/// it: "s:Code"), its own trimmed text and its child elements. Attributes, namespace URIs,
/// comments, processing instructions and CDATA content are not kept. A node owns its children;
/// the pointers that the look-ups return live as long as the tree.
class XMLTreeNode {
 public:
  /// The node of an unreadable document: empty name, text and children.
  XMLTreeNode() = default;
  /// A node with the given name, text and children (also what tests compare against).
  explicit XMLTreeNode(std::string name, std::string text = {}, std::vector<XMLTreeNode> children = {});

  // Copying, comparing, searching and destroying walk the tree with a work list instead of
  // recursion, so a document nested a million levels deep cannot overflow the stack.
  XMLTreeNode(const XMLTreeNode& other);
  XMLTreeNode(XMLTreeNode&&) noexcept = default;
  XMLTreeNode& operator=(const XMLTreeNode& other);
  XMLTreeNode& operator=(XMLTreeNode&&) noexcept = default;
  ~XMLTreeNode();

  /// The element name as written in the document; empty for the node of an unreadable document.
  const std::string& name() const { return name_; }
  /// The character data directly inside this element (not inside its children), all pieces
  /// concatenated in document order, trimmed of white space and line breaks at both ends.
  const std::string& text() const { return text_; }
  /// The child elements in document order.
  const std::vector<XMLTreeNode>& children() const { return children_; }

  /// The first descendant with this name, depth first in document order (a child before its own
  /// descendants, all of them before the next child); the node itself is never tested. Null when
  /// there is none.
  const XMLTreeNode* find(std::string_view name) const;
  /// The direct children with this name, in document order; empty when none.
  std::vector<const XMLTreeNode*> children(std::string_view name) const;
  /// The first direct child with this name, or null.
  const XMLTreeNode* child(std::string_view name) const;

  /// Equal when names, texts and children (position by position, recursively) are equal.
  bool operator==(const XMLTreeNode& other) const;

 private:
  friend class XMLBuilder;
  std::string name_;
  std::string text_;
  std::vector<XMLTreeNode> children_;
};

/// The forgiving reader of AWS's XML replies.
namespace XML {

/// Reads `document` into a tree and never fails: an empty or unreadable document gives a node
/// with empty name, text and children; a broken one gives the elements read up to the first error
/// (elements still open then keep their text untrimmed). A second top-level element is dropped.
/// No namespace processing, no external entities (nothing is ever fetched or read from disk), and
/// the parser's limits against entity expansion attacks stay on. Thread-safe: each call has its
/// own parser.
XMLTreeNode parse(std::string_view document);

/// The node's text, or the empty text when there is no node: how the lenient reply readers take
/// an element that may be missing (`XML::textOf(root.child("Id"))`).
std::string textOf(const XMLTreeNode* node);

/// Element text for the XML request bodies we write: "&" → "&amp;" first, then "<" → "&lt;",
/// ">" → "&gt;" and the double quote → "&quot;". Apostrophes and everything else stay as they
/// are (AWS reads the bodies without a declaration, so the text is written as UTF-8).
std::string escape(std::string_view text);

}  // namespace XML

}  // namespace zephalt
