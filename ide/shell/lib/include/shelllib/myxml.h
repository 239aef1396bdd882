// CmyXml: the read-only XML settings store. Load reads a whole file once and copies it into a tree
// of _XMLNODE elements; the queries then answer from that tree. A reader builds its own store,
// loads, queries and drops it within one call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shelllib/hashlist.h"

namespace shell {

struct _XMLNODE {
    _XMLNODE() = default;
    ~_XMLNODE();
    _XMLNODE(const _XMLNODE&) = delete;
    _XMLNODE& operator=(const _XMLNODE&) = delete;

    std::string name;
    CHashList<std::string> attributes;  // value by attribute name, in document order
    CHashList<_XMLNODE*> children;      // owned; named by tag, in document order
    std::string value;                  // the text of an element without child elements
    _XMLNODE* parent = nullptr;
};

class CmyXml {
public:
    CmyXml() = default;
    virtual ~CmyXml();
    CmyXml(const CmyXml&) = delete;
    CmyXml& operator=(const CmyXml&) = delete;

    // True when the file was read into the store. A missing or malformed file gives false without
    // a message and leaves the store empty.
    bool Load(const std::string& path);
    void Clear();

    // The element reached from `node` along the path (pieces split at '/' and '\\', empty pieces
    // skipped, each the first child of exactly that name); the node itself for an empty path.
    static _XMLNODE* FindNodePath(_XMLNODE* node, std::string_view path);
    static std::string GetNodeAttr(const _XMLNODE* node, std::string_view name);
    // Absent or empty: the default; else the settings number syntax (blanks only give 0).
    static int32_t GetNodeAttrInt(const _XMLNODE* node, std::string_view name, int32_t defaultValue);
    static std::string GetNodeName(const _XMLNODE* node) { return node ? node->name : std::string(); }

    // The first top-level element (the root of a well-formed file); null when nothing is loaded.
    _XMLNODE* Root() const { return m_top.IsEmpty() ? nullptr : m_top.front().value; }
    const CHashList<_XMLNODE*>& TopLevel() const { return m_top; }
    const std::string& Path() const { return m_path; }

private:
    CHashList<_XMLNODE*> m_top;
    std::string m_path;
};

} // namespace shell
