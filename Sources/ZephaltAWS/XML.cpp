#include "ZephaltAWS/XML.h"

#include <expat.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace zephalt {

namespace {

/// Length of the white-space or line-break character that `text` starts with at `i` (ASCII
/// and the Unicode space separators, NEL, LS, PS), or 0.
std::size_t spaceLengthAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned b0 = byte(i);
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) return 1;
  if (b0 == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;
  if (b0 == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && byte(i + 1) == 0x80) {
    const unsigned b2 = byte(i + 2);
    if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)
      return 3;  // U+2000–200A, 2028, 2029, 202F
  }
  if (b0 == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

std::string trimmedXMLSpace(std::string_view text) {
  std::size_t start = 0;
  while (const std::size_t length = spaceLengthAt(text, start)) start += length;
  std::size_t end = text.size();
  while (end > start) {
    std::size_t length = 0;
    for (std::size_t candidate = 1; candidate <= 3 && candidate <= end - start && length == 0; ++candidate)
      if (spaceLengthAt(text, end - candidate) == candidate) length = candidate;
    if (length == 0) break;
    end -= length;
  }
  return std::string(text.substr(start, end - start));
}

}  // namespace

/// The expat event handler: builds the tree with a stack of the elements still open.
class XMLBuilder {
 public:
  XMLTreeNode root;
  bool hasRoot = false;
  /// Open elements, innermost last. Pointers stay valid: an element only gains children while it
  /// is the innermost open one, and only its closed children move when its vector grows.
  std::vector<XMLTreeNode*> stack;
  /// Inside a CDATA section, whose text is dropped.
  bool inCDATA = false;

  void start(const char* name) {
    if (!stack.empty()) {
      stack.back()->children_.emplace_back(name);
      stack.push_back(&stack.back()->children_.back());
    } else if (!hasRoot) {
      root = XMLTreeNode(name);
      hasRoot = true;
      stack.push_back(&root);
    } else {
      // A second top-level element is kept nowhere; expat rejects it anyway ("junk after
      // document element"), so this is only a safeguard.
      return;
    }
  }

  void end() {
    if (stack.empty()) return;
    stack.back()->text_ = trimmedXMLSpace(stack.back()->text_);
    stack.pop_back();
  }

  void characters(std::string_view piece) {
    if (!stack.empty() && !inCDATA) stack.back()->text_ += piece;
  }
};

namespace {

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char**) {
  static_cast<XMLBuilder*>(data)->start(name);
}
void XMLCALL onEnd(void* data, const XML_Char*) { static_cast<XMLBuilder*>(data)->end(); }
void XMLCALL onCharacters(void* data, const XML_Char* text, int length) {
  static_cast<XMLBuilder*>(data)->characters(std::string_view(text, static_cast<std::size_t>(length)));
}
void XMLCALL onCDATAStart(void* data) { static_cast<XMLBuilder*>(data)->inCDATA = true; }
void XMLCALL onCDATAEnd(void* data) { static_cast<XMLBuilder*>(data)->inCDATA = false; }

struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

XMLTreeNode::XMLTreeNode(std::string name, std::string text, std::vector<XMLTreeNode> children)
    : name_(std::move(name)), text_(std::move(text)), children_(std::move(children)) {}

XMLTreeNode::XMLTreeNode(const XMLTreeNode& other) : name_(other.name_), text_(other.text_) {
  std::vector<std::pair<const XMLTreeNode*, XMLTreeNode*>> work{{&other, this}};
  while (!work.empty()) {
    const auto [from, to] = work.back();
    work.pop_back();
    to->children_.reserve(from->children_.size());
    for (const auto& child : from->children_) to->children_.push_back(XMLTreeNode(child.name_, child.text_));
    // The copies' addresses are final now: the vector is complete and never grows again.
    for (std::size_t i = 0; i < from->children_.size(); ++i) work.emplace_back(&from->children_[i], &to->children_[i]);
  }
}

XMLTreeNode& XMLTreeNode::operator=(const XMLTreeNode& other) {
  if (this != &other) *this = XMLTreeNode(other);
  return *this;
}

XMLTreeNode::~XMLTreeNode() {
  // Detach every descendant into one flat list; each node is destroyed once it has no children.
  std::vector<XMLTreeNode> pending = std::move(children_);
  while (!pending.empty()) {
    XMLTreeNode node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : node.children_) pending.push_back(std::move(child));
    node.children_.clear();
  }
}

bool XMLTreeNode::operator==(const XMLTreeNode& other) const {
  std::vector<std::pair<const XMLTreeNode*, const XMLTreeNode*>> work{{this, &other}};
  while (!work.empty()) {
    const auto [a, b] = work.back();
    work.pop_back();
    if (a->name_ != b->name_ || a->text_ != b->text_ || a->children_.size() != b->children_.size()) return false;
    for (std::size_t i = 0; i < a->children_.size(); ++i) work.emplace_back(&a->children_[i], &b->children_[i]);
  }
  return true;
}

const XMLTreeNode* XMLTreeNode::find(std::string_view name) const {
  // Depth first in document order: children pushed in reverse so the first is taken first.
  std::vector<const XMLTreeNode*> work;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) work.push_back(&*it);
  while (!work.empty()) {
    const XMLTreeNode* node = work.back();
    work.pop_back();
    if (node->name_ == name) return node;
    for (auto it = node->children_.rbegin(); it != node->children_.rend(); ++it) work.push_back(&*it);
  }
  return nullptr;
}

std::vector<const XMLTreeNode*> XMLTreeNode::children(std::string_view name) const {
  std::vector<const XMLTreeNode*> matches;
  for (const auto& child : children_)
    if (child.name_ == name) matches.push_back(&child);
  return matches;
}

const XMLTreeNode* XMLTreeNode::child(std::string_view name) const {
  for (const auto& child : children_)
    if (child.name_ == name) return &child;
  return nullptr;
}

XMLTreeNode XML::parse(std::string_view document) {
  XMLBuilder builder;
  // No namespace processing (XML_ParserCreate, not XML_ParserCreateNS): names keep their prefix.
  // No external entity handler is installed and parameter entities are never parsed, so nothing
  // outside the document is ever read; expat's billion-laughs limits stay at their defaults.
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
  if (!parser) return {};
  XML_SetUserData(parser.get(), &builder);
  XML_SetElementHandler(parser.get(), onStart, onEnd);
  XML_SetCharacterDataHandler(parser.get(), onCharacters);
  XML_SetCdataSectionHandler(parser.get(), onCDATAStart, onCDATAEnd);
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  // Feed in pieces that fit expat's int length; the first error ends the parse with the partial
  // tree, which is exactly what the caller gets.
  constexpr std::size_t chunk = std::numeric_limits<int>::max() / 2;
  do {
    const std::size_t length = std::min(document.size(), chunk);
    const bool last = length == document.size();
    if (XML_Parse(parser.get(), document.data(), static_cast<int>(length), last) != XML_STATUS_OK) break;
    document.remove_prefix(length);
    if (last) break;
  } while (true);
  return builder.hasRoot ? std::move(builder.root) : XMLTreeNode{};
}

std::string XML::textOf(const XMLTreeNode* node) { return node != nullptr ? node->text() : std::string(); }

std::string XML::escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += ch;
    }
  }
  return escaped;
}

}  // namespace zephalt
