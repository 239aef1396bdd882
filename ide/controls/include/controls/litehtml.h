// The tags the IDE's small HTML reader produces and their accessors: a tag's name, and the first
// attribute of its attribute list with that attribute's name and value. Every result is a copy;
// reading changes nothing in the tag.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace controls {

struct CLiteHTMLElemAttr {
    std::string name;
    std::string value;
};

class CLiteHTMLAttributes {
public:
    // The attributes in the order they stand in the tag; a list may hold no array at all.
    std::optional<std::vector<std::unique_ptr<CLiteHTMLElemAttr>>> attributes;

    // A copy of the first attribute; an empty name and value when the list holds none.
    CLiteHTMLElemAttr FirstAttribute() const;
    std::string FirstAttributeName() const;
    std::string FirstAttributeValue() const;
};

class CLiteHTMLTag {
public:
    std::string name;
    std::unique_ptr<CLiteHTMLAttributes> attributes;  // null for a tag without attributes

    // The name as stored (case kept).
    std::string TagName() const { return name; }
};

} // namespace controls
