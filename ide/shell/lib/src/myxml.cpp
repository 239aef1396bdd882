/*
 * Loads an XML file into a tree of _XMLNODE objects that stays usable after the pugixml document
 * is gone, and looks up nodes and attributes in it. Load drops the old tree, parses the file and
 * passes each top-level element to ReadElement. m_top owns the top nodes and every node owns its
 * children, so Clear and the node destructor free the whole tree. A node pointer got from
 * FindNodePath is therefore dead after the next Load or Clear.
 */
#include "shelllib/myxml.h"

#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "platform/numparse.h"

namespace shell {

namespace {

// The text of an element that has no child element: its character data in document order.
std::string TextOf(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node c : element.children())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

// Copies one element with everything below it. Deep files are walked with a stack of our own, so
// no nesting depth runs out of call stack.
void ReadElement(pugi::xml_node element, _XMLNODE* node) {
    std::vector<std::pair<pugi::xml_node, _XMLNODE*>> todo{{element, node}};
    while (!todo.empty()) {
        // The pair is copied out before the pop, because emplace_back below may reallocate the
        // vector.
        auto [e, n] = todo.back();
        todo.pop_back();
        n->name = e.name();
        for (pugi::xml_attribute a : e.attributes()) n->attributes.Add(a.name(), a.value());
        bool hasChild = false;
        for (pugi::xml_node c : e.children()) {
            if (c.type() != pugi::node_element) continue;
            hasChild = true;
            auto* child = new _XMLNODE;
            child->parent = n;
            n->children.Add(c.name(), child);
            todo.emplace_back(c, child);
        }
        // Text is kept for leaf elements only: in <a>x<b/></a> the x is dropped and a keeps its
        // value untouched.
        if (!hasChild) n->value = TextOf(e);
    }
}

} // namespace

_XMLNODE::~_XMLNODE() {
    // Children are released without recursion, as deep as they go.
    std::vector<_XMLNODE*> stack;
    for (auto& c : children) stack.push_back(c.value);
    children.RemoveAll();
    while (!stack.empty()) {
        _XMLNODE* n = stack.back();
        stack.pop_back();
        for (auto& c : n->children) stack.push_back(c.value);
        // With the list emptied first, the destructor run by delete finds no children, so calls
        // never nest deeper than this one.
        n->children.RemoveAll();
        delete n;
    }
}

CmyXml::~CmyXml() { Clear(); }

void CmyXml::Clear() {
    for (auto& e : m_top) delete e.value;
    m_top.RemoveAll();
}

bool CmyXml::Load(const std::string& path) {
    Clear();
    m_path = path;
    pugi::xml_document doc;
    // A failed load leaves an empty tree, since Clear has already run.
    if (!doc.load_file(path.c_str(), pugi::parse_default)) return false;
    for (pugi::xml_node c : doc.children()) {
        if (c.type() != pugi::node_element) continue;
        auto* node = new _XMLNODE;
        m_top.Add(c.name(), node);
        ReadElement(c, node);
    }
    return true;
}

// Empty pieces are skipped, so "/a//b" and "a\b" lead to the same node. An empty path returns the
// start node itself, and a missing piece ends the walk with null.
_XMLNODE* CmyXml::FindNodePath(_XMLNODE* node, std::string_view path) {
    size_t at = 0;
    while (node && at < path.size()) {
        size_t cut = path.find_first_of("/\\", at);
        if (cut == std::string_view::npos) cut = path.size();
        std::string_view piece = path.substr(at, cut - at);
        at = cut + 1;
        if (piece.empty()) continue;
        _XMLNODE** child = node->children.Find(piece);
        node = child ? *child : nullptr;
    }
    return node;
}

std::string CmyXml::GetNodeAttr(const _XMLNODE* node, std::string_view name) {
    if (!node) return {};
    const std::string* v = node->attributes.Find(name);
    return v ? *v : std::string();
}

int32_t CmyXml::GetNodeAttrInt(const _XMLNODE* node, std::string_view name, int32_t defaultValue) {
    if (!node) return defaultValue;
    const std::string* v = node->attributes.Find(name);
    // An attribute that is present but empty counts as absent and yields the default.
    if (!v || v->empty()) return defaultValue;
    return static_cast<int32_t>(plat::ParseSettingsNumber(*v, 0).value);
}

} // namespace shell
