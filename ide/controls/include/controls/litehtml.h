// The IDE's small HTML reader: one pass over a UTF-16 text that reports the start and end of the
// parse, opening and closing tags, runs of text and comments to a handler, decoding character
// entities in text (when asked) and in attribute values, and reading the body of a script element
// as text. The element collection is the handler that keeps a tree of the elements with their
// positions, marks those that pass a tag/attribute/value filter and gives the source text inside
// the first that passed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace controls {

struct CLiteHTMLElemAttr {
    std::string name;   // UTF-8, case as written
    std::string value;  // UTF-8, trimmed, line feeds removed, entities decoded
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
    std::string name;                                  // UTF-8, trimmed, case as written
    std::unique_ptr<CLiteHTMLAttributes> attributes;  // null for a tag without attributes
    uint32_t start = 0;         // the "<"
    uint32_t end = 0;           // just after the ">"
    bool emptyElement = false;  // "<br/>": opening and closing at once

    // The name as stored (case kept).
    std::string TagName() const { return name; }
};

class ILiteHTMLReaderEvents {
public:
    virtual ~ILiteHTMLReaderEvents() = default;
    // Setting abort stops the parse.
    virtual void ParseStarted(uint32_t /*appValue*/, bool& /*abort*/) {}
    virtual void TagOpened(const CLiteHTMLTag& /*tag*/, uint32_t /*appValue*/, bool& /*abort*/) {}
    virtual void TagClosed(const CLiteHTMLTag& /*tag*/, uint32_t /*appValue*/, bool& /*abort*/) {}
    virtual void TextFound(std::u16string_view /*text*/, uint32_t /*appValue*/, bool& /*abort*/) {}
    virtual void CommentFound(std::u16string_view /*comment*/, uint32_t /*appValue*/, bool& /*abort*/) {}
    virtual void ParseEnded(uint32_t /*appValue*/, bool /*aborted*/) {}
};

// The events a reader raises.
enum : uint32_t {
    kNotifyParse = 1,
    kNotifyTagOpen = 2,
    kNotifyTagClose = 4,
    kNotifyText = 8,
    kNotifyComment = 16,
    kNotifyAll = 31,
};

class CLiteHTMLReader {
public:
    virtual ~CLiteHTMLReader() = default;

    // The text is not copied: it must stay alive during the parse.
    void SetText(std::u16string_view text) { text_ = text; }
    bool resolveEntities = true;
    uint32_t appValue = 0;
    uint32_t eventMask = kNotifyAll;
    ILiteHTMLReaderEvents* handler = nullptr;

    // Reads the whole text (or up to an abort); the position reached, 0 without text. The text is
    // forgotten afterwards.
    virtual uint32_t ParseDocument();

    // The characters a comment at the position takes, 0 for none.
    virtual uint32_t ParseCommentAt(uint32_t position, std::u16string& comment) const;
    // The characters a tag at the position takes, 0 for none; opening/closing tell its kind.
    virtual uint32_t ParseTagAt(uint32_t position, bool inScript, CLiteHTMLTag& tag, bool& opening, bool& closing) const;
    // Text on its way to the handler; left as it is.
    virtual void FilterText(std::u16string& /*text*/) const {}

private:
    char16_t At(size_t i) const { return i < text_.size() ? text_[i] : u'\0'; }
    uint32_t ReadAttribute(uint32_t position, CLiteHTMLElemAttr& attr) const;
    uint32_t ReadAttributes(uint32_t position, std::vector<std::unique_ptr<CLiteHTMLElemAttr>>& list) const;
    std::u16string_view text_;
};

// A character entity at the position ("&amp;", "&#65;", "&#x41;"): the characters it takes up to
// its ";" and the character it stands for; 0 when there is none.
uint32_t DecodeEntityAt(std::u16string_view text, size_t position, char16_t& character);

// Bytes of UTF-8 as UTF-16; nothing when they are not valid UTF-8.
std::optional<std::u16string> DecodeUtf8Text(std::string_view bytes);

struct HTMLElement {
    std::string name;
    uint32_t start = 0, end = 0;            // the opening tag
    uint32_t closeStart = 0, closeEnd = 0;  // the closing tag, 0 until closed
    bool closed = false;
    bool rejected = false;  // failed the filter
};

class CHtmlElementCollection : public ILiteHTMLReaderEvents {
public:
    struct Node {
        HTMLElement element;
        std::vector<std::shared_ptr<Node>> children;
        Node* parent = nullptr;
    };

    CHtmlElementCollection();
    // Keeps the filter (empty parts filter nothing) and empties the tree.
    void SetFilter(const std::string& tag, const std::string& attribute, const std::string& value);
    void Reset();

    uint32_t total = 0;    // elements below the root after the last parse
    uint32_t matched = 0;  // those that passed the filter

    // The source text inside the first element that passed, in document order (`source` is the
    // text that was parsed); false when none passed.
    bool GetMatchedText(std::u16string_view source, std::u16string& text) const;
    const Node& Root() const { return *root_; }

    void TagOpened(const CLiteHTMLTag& tag, uint32_t appValue, bool& abort) override;
    void TagClosed(const CLiteHTMLTag& tag, uint32_t appValue, bool& abort) override;
    void ParseEnded(uint32_t appValue, bool aborted) override;

private:
    bool IsRejected(const CLiteHTMLTag& tag) const;
    std::string tag_, attribute_, value_;
    std::shared_ptr<Node> root_;
    Node* current_ = nullptr;
};

} // namespace controls
