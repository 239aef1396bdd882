/*
 * Reads HTML text in one forward pass, reports what it finds as events, and can collect the tags
 * into a tree to pick out one element's text. ParseDocument moves a position through the text and
 * tries a comment, then a tag, at each "<"; the helpers return how many characters they used, with
 * 0 meaning no match. The collection is a handler for those events: opening and closing tags build
 * its tree, and ParseEnded counts it, which must happen before GetMatchedText is asked. Offsets in
 * tags and elements refer to the parsed text, so the same text has to be passed in later.
 */
#include "controls/litehtml.h"

#include <algorithm>
#include <array>
#include <map>

namespace controls {

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }
bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameChar(char16_t c) { return IsLetter(c) || IsDigit(c) || c == u'-' || c == u'.' || c == u':' || c == u'_'; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

std::u16string LowerText(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) c = Lower(c);
    return out;
}

// Folds only the ASCII letters. The cast through uint8_t keeps bytes from 128 up from being
// sign-extended where char is signed.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(char16_t(uint8_t(a[i]))) != Lower(char16_t(uint8_t(b[i])))) return false;
    return true;
}

std::string ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // below as four bytes. The extra step of i skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // a lone surrogate
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The character entities: the five of XML and those of ISO 8859-1 from 160 on.
const std::map<std::u16string, char16_t>& EntityTable() {
    // Built once, on first use. Keys are case-sensitive, so names have to go through
    // NormaliseEntityName before the lookup.
    static const std::map<std::u16string, char16_t> table = [] {
        static const char16_t* const kLatin1[] = {
            u"nbsp",   u"iexcl",  u"cent",   u"pound",  u"curren", u"yen",    u"brvbar", u"sect",   u"uml",    u"copy",
            u"ordf",   u"laquo",  u"not",    u"shy",    u"reg",    u"macr",   u"deg",    u"plusmn", u"sup2",   u"sup3",
            u"acute",  u"micro",  u"para",   u"middot", u"cedil",  u"sup1",   u"ordm",   u"raquo",  u"frac14", u"frac12",
            u"frac34", u"iquest", u"Agrave", u"Aacute", u"Acirc",  u"Atilde", u"Auml",   u"Aring",  u"AElig",  u"Ccedil",
            u"Egrave", u"Eacute", u"Ecirc",  u"Euml",   u"Igrave", u"Iacute", u"Icirc",  u"Iuml",   u"ETH",    u"Ntilde",
            u"Ograve", u"Oacute", u"Ocirc",  u"Otilde", u"Ouml",   u"times",  u"Oslash", u"Ugrave", u"Uacute", u"Ucirc",
            u"Uuml",   u"Yacute", u"THORN",  u"szlig",  u"agrave", u"aacute", u"acirc",  u"atilde", u"auml",   u"aring",
            u"aelig",  u"ccedil", u"egrave", u"eacute", u"ecirc",  u"euml",   u"igrave", u"iacute", u"icirc",  u"iuml",
            u"eth",    u"ntilde", u"ograve", u"oacute", u"ocirc",  u"otilde", u"ouml",   u"divide", u"oslash", u"ugrave",
            u"uacute", u"ucirc",  u"uuml",   u"yacute", u"thorn",  u"yuml"};
        static_assert(std::size(kLatin1) == 96);
        std::map<std::u16string, char16_t> t{{u"quot", 34}, {u"amp", 38}, {u"apos", 39}, {u"lt", 60}, {u"gt", 62}};
        // The position in the list is the code: "copy" at index 9 becomes 169, and "yuml" at 95
        // becomes 255. Inserting or reordering a name would shift the ones after it.
        for (size_t i = 0; i < std::size(kLatin1); ++i) t[kLatin1[i]] = char16_t(160 + i);
        return t;
    }();
    return table;
}

// The name as the table spells it: lower case, but for the accented letters and the few
// capitals whose first letter's case counts.
std::u16string NormaliseEntityName(std::u16string_view name) {
    std::u16string lower = LowerText(name);
    const bool capital = !name.empty() && name[0] >= u'A' && name[0] <= u'Z';
    // These two are spelled wholly in capitals or wholly in small letters, so the first letter
    // decides for the rest: "Eth" becomes "ETH".
    if (lower == u"eth" || lower == u"thorn") {
        if (capital)
            for (char16_t& c : lower) c = Upper(c);
        return lower;
    }
    if (lower == u"oslash") return capital ? u"Oslash" : lower;
    if (lower == u"aelig") return capital ? u"AElig" : lower;
    static const char16_t* const kAccents[] = {u"grave", u"acute", u"circ", u"uml", u"tilde", u"cedil", u"ring"};
    // The first letter keeps its case and the rest is lowered: "EACUTE" becomes "Eacute" and
    // "eACUTE" becomes "eacute". A bare "acute" does not match, because what follows its first
    // letter is "cute". The size test also keeps substr(1) from throwing on an empty name.
    if (lower.size() > 1)
        for (const char16_t* accent : kAccents)
            if (std::u16string_view(lower).substr(1) == accent) return std::u16string(1, name[0]) + lower.substr(1);
    return lower;
}

// The value of an attribute: trimmed, line feeds out, returns and tabs as blanks, entities decoded.
std::u16string StoreValue(std::u16string_view raw) {
    size_t b = 0, e = raw.size();
    while (b < e && IsSpace(raw[b])) ++b;
    while (e > b && IsSpace(raw[e - 1])) --e;
    // Line breaks are handled before entities, so a return and feed pair shrinks to one blank,
    // while a feed written as "&#10;" survives. Blanks written as entities at either end survive
    // the trimming for the same reason.
    std::u16string v;
    for (char16_t c : raw.substr(b, e - b)) {
        if (c == u'\n') continue;
        v += c == u'\r' || c == u'\t' ? u' ' : c;
    }
    std::u16string out;
    // Decoded characters go straight to the output and are not scanned again, so "&amp;lt;" ends
    // as "&lt;".
    for (size_t i = 0; i < v.size();) {
        char16_t decoded = 0;
        if (v[i] == u'&') {
            if (uint32_t used = DecodeEntityAt(v, i, decoded)) {
                out += decoded;
                i += used;
                continue;
            }
        }
        out += v[i++];
    }
    return out;
}

} // namespace

CLiteHTMLElemAttr CLiteHTMLAttributes::FirstAttribute() const {
    // A missing list, an empty list and a null first entry all give an attribute with empty name
    // and value, so callers need no check of their own.
    if (attributes && !attributes->empty() && attributes->front()) return *attributes->front();
    return {};
}

std::string CLiteHTMLAttributes::FirstAttributeName() const { return FirstAttribute().name; }

std::string CLiteHTMLAttributes::FirstAttributeValue() const { return FirstAttribute().value; }

// Decodes one entity, after optional blanks, and returns the characters used from position, blanks
// and semicolon included. On 0 the output character is left untouched, and the caller treats the
// "&" as ordinary text.
uint32_t DecodeEntityAt(std::u16string_view text, size_t position, char16_t& character) {
    size_t p = position;
    while (p < text.size() && IsSpace(text[p])) ++p;
    if (p >= text.size() || text[p] != u'&') return 0;
    const size_t semi = text.find(u';', p + 1);
    // At least two characters must stand between "&" and ";", which also makes the read two places
    // after the "&" below stay inside the text.
    if (semi == std::u16string_view::npos || semi - p - 1 < 2) return 0;
    if (text[p + 1] == u'#') {
        size_t d = p + 2;
        int base = 10;
        if (text[d] == u'x' || text[d] == u'X') {
            base = 16;
            ++d;
        } else if (!IsDigit(text[d])) {
            return 0;
        }
        // For "&#x41;" the value goes 0, 4, 4 * 16 + 1 = 65. The first character that is no digit
        // stops the count, but the return value still covers everything up to the semicolon.
        uint16_t value = 0;
        for (; d < semi; ++d) {
            const char16_t c = text[d];
            int digit = -1;
            if (IsDigit(c)) digit = c - u'0';
            else if (base == 16 && Lower(c) >= u'a' && Lower(c) <= u'f') digit = Lower(c) - u'a' + 10;
            if (digit < 0) break;
            value = uint16_t(value * base + digit);
        }
        character = value;
        return uint32_t(semi + 1 - position);
    }
    const auto& table = EntityTable();
    auto it = table.find(NormaliseEntityName(text.substr(p + 1, semi - p - 1)));
    if (it == table.end()) return 0;
    character = it->second;
    return uint32_t(semi + 1 - position);
}

// Converts all of the bytes or nothing: a bad lead byte, a sequence cut short or a wrong
// continuation byte gives nullopt, while empty input gives an empty string.
std::optional<std::u16string> DecodeUtf8Text(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const uint8_t b = uint8_t(bytes[i]);
        uint32_t c = 0;
        size_t n = 0;
        if (b < 0x80) {
            c = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            n = 3;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            n = 4;
        } else {
            return std::nullopt;
        }
        if (i + n > bytes.size()) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82 and then 0x20AC.
        for (size_t k = 1; k < n; ++k) {
            const uint8_t t = uint8_t(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = c << 6 | (t & 0x3F);
        }
        // Overlong forms, surrogates and values past the last plane are not UTF-8.
        static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by the sequence length, so C0 80, which decodes to 0 in two bytes,
        // falls below 0x80 and is refused. Lead bytes F5 to F7 pass the masks above and are caught
        // by the upper limit.
        if (c < kLeast[n] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) return std::nullopt;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += n;
    }
    return out;
}

// ---------------------------------------------------------------- reader

uint32_t CLiteHTMLReader::ParseDocument() {
    if (text_.empty()) {
        text_ = {};
        return 0;
    }
    uint32_t position = 0;
    bool aborted = false;
    // Sends an event only if a handler is set and the mask asks for it. An abort can be set here
    // but not taken back, and the main loop ends on it.
    auto raise = [&](uint32_t bit, auto&& event) {
        if (!handler || !(eventMask & bit)) return;
        bool abort = false;
        event(abort);
        if (abort) aborted = true;
    };
    const size_t size = text_.size();
    raise(kNotifyParse, [&](bool& abort) { handler->ParseStarted(appValue, abort); });
    if (!aborted) {
        while (position < size && IsSpace(text_[position])) ++position;
        // Raw text from pending up to position has not been copied yet; text holds what has been.
        // With entities resolved, "a&lt;b" before a tag first copies "a", adds "<", moves pending
        // to 5 and copies "b" at the tag, so one event carries "a<b".
        size_t pending = position;
        std::u16string text;
        bool inScript = false;
        while (!aborted) {
            const char16_t c = At(position);
            // A zero from At ends the document. The last run of text also loses its trailing
            // blanks, so a file's final line break alone raises no event.
            if (c == u'\0') {
                text.append(text_.substr(pending, position - pending));
                FilterText(text);
                while (!text.empty() && IsSpace(text.back())) text.pop_back();
                if (!text.empty()) raise(kNotifyText, [&](bool& abort) { handler->TextFound(text, appValue, abort); });
                break;
            }
            if (c == u'&' && resolveEntities) {
                char16_t decoded = 0;
                if (uint32_t used = DecodeEntityAt(text_, position, decoded)) {
                    text.append(text_.substr(pending, position - pending));
                    text += decoded;
                    position += used;
                    pending = position;
                    continue;
                }
            } else if (c == u'<') {
                std::u16string comment;
                CLiteHTMLTag tag;
                bool opening = false, closing = false;
                // If neither reading succeeds, used stays 0 and the "<" falls through to
                // ++position as ordinary text. Comments are tried inside a script as well.
                uint32_t used = ParseCommentAt(position, comment);
                const bool isComment = used != 0;
                if (!isComment) used = ParseTagAt(position, inScript, tag, opening, closing);
                if (used) {
                    text.append(text_.substr(pending, position - pending));
                    if (!text.empty()) {
                        FilterText(text);
                        raise(kNotifyText, [&](bool& abort) { handler->TextFound(text, appValue, abort); });
                        text.clear();
                    }
                    // Moves past the markup before looking at the abort, so if the text handler
                    // stopped the parse the returned position already counts the tag or comment
                    // that followed the text.
                    position += used;
                    pending = position;
                    if (aborted) break;
                    if (isComment) {
                        if (!comment.empty())
                            raise(kNotifyComment, [&](bool& abort) { handler->CommentFound(comment, appValue, abort); });
                        continue;
                    }
                    // An empty element such as "<br/>" sets both flags and raises both events from
                    // the same tag, unless the handler aborts in the first.
                    if (opening) raise(kNotifyTagOpen, [&](bool& abort) { handler->TagOpened(tag, appValue, abort); });
                    if (closing && !aborted)
                        raise(kNotifyTagClose, [&](bool& abort) { handler->TagClosed(tag, appValue, abort); });
                    // Follows the tags themselves, not the events, so script content is recognised
                    // even when tag events are masked out. While inScript is set, ParseTagAt
                    // accepts just the closing script tag, and a "<" in a comparison stays text.
                    if (SameIgnoringCase(tag.name, "script")) {
                        if (opening && !tag.emptyElement) inScript = true;
                        else if (closing && !opening) inScript = false;
                    }
                    continue;
                }
            }
            ++position;
        }
    }
    // Sent after an abort too, with the flag telling the handler, and even if ParseStarted was
    // what aborted.
    if (handler && (eventMask & kNotifyParse)) handler->ParseEnded(appValue, aborted);
    // The text is let go after one run; parsing again needs it to be set anew.
    text_ = {};
    return position;
}

// Returns the length of the comment at position, or 0. The search for the closing dashes starts
// after the four opening characters, so the opening dashes cannot serve as the end.
uint32_t CLiteHTMLReader::ParseCommentAt(uint32_t position, std::u16string& comment) const {
    if (text_.substr(position, 4) != u"<!--") return 0;
    const size_t start = size_t(position) + 4;
    const size_t dashes = text_.find(u"--", start);
    // A comment without closing dashes takes the rest of the document.
    if (dashes == std::u16string_view::npos) {
        comment = text_.substr(start);
        return uint32_t(text_.size() - position);
    }
    // Blanks may stand between the dashes and ">", but other characters make this no comment. With
    // "x" as its content and one blank there, the dashes are at 5, ">" is at 8 and the length is
    // 9.
    size_t p = dashes + 2;
    while (p < text_.size() && IsSpace(text_[p])) ++p;
    if (At(p) != u'>') return 0;
    comment = text_.substr(start, dashes - start);
    return uint32_t(p + 1 - position);
}

// Reads one name with an optional value and returns the characters used, leading blanks included;
// 0 means no attribute starts here. A blank, a = "x y" and its spaces around the equals sign use
// 10 characters in all.
uint32_t CLiteHTMLReader::ReadAttribute(uint32_t position, CLiteHTMLElemAttr& attr) const {
    size_t p = position;
    while (p < text_.size() && IsSpace(text_[p])) ++p;
    if (!IsLetter(At(p))) return 0;
    const size_t nameStart = p;
    while (IsNameChar(At(p))) ++p;
    const char16_t after = At(p);
    if (!(after == u'\0' || IsSpace(after) || after == u'/' || after == u'=' || after == u'>')) return 0;
    attr.name = ToUtf8(text_.substr(nameStart, p - nameStart));
    attr.value.clear();
    size_t q = p;
    while (q < text_.size() && IsSpace(text_[q])) ++q;
    // Without an equals sign the attribute has an empty value, and the blanks after the name are
    // left for the next read.
    if (At(q) != u'=') return uint32_t(p - position);
    ++q;
    while (q < text_.size() && IsSpace(text_[q])) ++q;
    if (q >= text_.size()) return uint32_t(q - position);
    std::u16string_view raw;
    const char16_t quote = text_[q];
    if (quote == u'"' || quote == u'\'') {
        const size_t close = text_.find(quote, q + 1);
        // An unclosed quote swallows the rest of the text, after which ParseTagAt finds no end and
        // rejects the tag.
        if (close == std::u16string_view::npos) {
            raw = text_.substr(q + 1);
            q = text_.size();
        } else {
            raw = text_.substr(q + 1, close - q - 1);
            q = close + 1;
        }
    } else {
        // An unquoted value ends at a blank, "/" or ">"; a quoted one may contain all of these.
        const size_t valueStart = q++;
        while (q < text_.size() && !IsSpace(text_[q]) && text_[q] != u'/' && text_[q] != u'>') ++q;
        raw = text_.substr(valueStart, q - valueStart);
    }
    attr.value = ToUtf8(StoreValue(raw));
    return uint32_t(q - position);
}

// Collects attributes until ReadAttribute returns 0; a successful read uses at least one
// character, so the loop must end. The caller's list is replaced only if something was read.
uint32_t CLiteHTMLReader::ReadAttributes(uint32_t position, std::vector<std::unique_ptr<CLiteHTMLElemAttr>>& list) const {
    std::vector<std::unique_ptr<CLiteHTMLElemAttr>> read;
    size_t p = position;
    while (p < text_.size()) {
        auto attr = std::make_unique<CLiteHTMLElemAttr>();
        const uint32_t used = ReadAttribute(uint32_t(p), *attr);
        if (!used) break;
        read.push_back(std::move(attr));
        p += used;
    }
    if (read.empty()) return 0;
    list = std::move(read);
    return uint32_t(p - position);
}

// Reads one tag and returns its length from position, or 0. The flags are cleared at once, but tag
// is written only on success, so a failed attempt leaves it as it was.
uint32_t CLiteHTMLReader::ParseTagAt(uint32_t position, bool inScript, CLiteHTMLTag& tag, bool& opening,
                                     bool& closing) const {
    opening = closing = false;
    size_t p = position;
    while (p < text_.size() && IsSpace(text_[p])) ++p;
    if (At(p) != u'<') return 0;
    const size_t start = p++;
    if (At(p) == u'>') {
        // "<>": a tag without a name, neither opening nor closing.
        if (inScript) return 0;
        tag = CLiteHTMLTag{};
        tag.start = uint32_t(start);
        tag.end = uint32_t(p + 1);
        return uint32_t(p + 1 - position);
    }
    bool isClosing = false;
    if (At(p) == u'/') {
        isClosing = true;
        ++p;
    } else if (!IsLetter(At(p))) {
        return 0;
    }
    const size_t nameStart = p;
    while (IsNameChar(At(p))) ++p;
    const size_t nameEnd = p;
    const char16_t after = At(p);
    // The name must end cleanly: "<a$b>" is not a tag but text. A slash directly after the name is
    // accepted for opening tags alone.
    if (!(after == u'\0' || IsSpace(after) || after == u'>' || (!isClosing && after == u'/'))) return 0;
    const std::string name = ToUtf8(text_.substr(nameStart, nameEnd - nameStart));
    if (inScript && !(isClosing && SameIgnoringCase(name, "script"))) return 0;
    std::unique_ptr<CLiteHTMLAttributes> attributes;
    bool emptyElement = false;
    while (p < text_.size() && IsSpace(text_[p])) ++p;
    if (isClosing) {
        // A closing tag may hold blanks after its name but no attributes.
        if (At(p) != u'>') return 0;
    } else {
        if (At(p) != u'>') {
            std::vector<std::unique_ptr<CLiteHTMLElemAttr>> list;
            if (uint32_t used = ReadAttributes(uint32_t(p), list)) {
                attributes = std::make_unique<CLiteHTMLAttributes>();
                attributes->attributes = std::move(list);
                p += used;
                while (p < text_.size() && IsSpace(text_[p])) ++p;
                // Attributes that run to the end of the text mean the tag was never finished.
                if (p >= text_.size()) return 0;
            } else {
                // Nothing readable as attributes: the tag ends at its first "/>" or ">".
                size_t q = nameEnd;
                while (q < text_.size() && text_[q] != u'>' && !(text_[q] == u'/' && At(q + 1) == u'>')) ++q;
                if (q >= text_.size()) return 0;
                p = q;
            }
        }
        // For "<br/>" p is 3 here; the slash marks an empty element, p moves to 4, and the tag
        // gets start 0 and end 5.
        if (At(p) == u'/') {
            emptyElement = true;
            ++p;
            while (p < text_.size() && IsSpace(text_[p])) ++p;
        }
        if (At(p) != u'>') return 0;
    }
    tag.name = name;
    size_t b = 0;
    while (b < tag.name.size() && IsSpace(char16_t(uint8_t(tag.name[b])))) ++b;
    tag.name.erase(0, b);
    // Ownership passes to the tag; the pointer is null if no attribute was read.
    tag.attributes = std::move(attributes);
    // start is the offset of "<", without the blanks skipped before it, and end is one past ">".
    tag.start = uint32_t(start);
    tag.end = uint32_t(p + 1);
    tag.emptyElement = emptyElement;
    opening = !isClosing;
    closing = isClosing || emptyElement;
    return uint32_t(p + 1 - position);
}

// ---------------------------------------------------------------- element collection

CHtmlElementCollection::CHtmlElementCollection() { Reset(); }

// Changing the filter discards the collected tree, because each element was accepted or rejected
// under the old filter when it was opened.
void CHtmlElementCollection::SetFilter(const std::string& tag, const std::string& attribute, const std::string& value) {
    tag_ = tag;
    attribute_ = attribute;
    value_ = value;
    Reset();
}

// The new root is a placeholder that is never counted or matched. current_ is a plain pointer into
// the tree, so it has to be set again whenever the root is replaced.
void CHtmlElementCollection::Reset() {
    root_ = std::make_shared<Node>();
    root_->element.name = "Root";
    current_ = root_.get();
    total = matched = 0;
}

// An empty filter part matches everything, and it also ends the test: without a tag name the
// attribute is not looked at, and without an attribute the value is not. Names and value are
// compared without regard to ASCII case.
bool CHtmlElementCollection::IsRejected(const CLiteHTMLTag& tag) const {
    if (tag_.empty()) return false;
    const std::string name = tag.TagName();
    if (!name.empty() && !SameIgnoringCase(name, tag_)) return true;
    if (attribute_.empty()) return false;
    // Only the first attribute counts; a list that holds none names none.
    if (!tag.attributes || !SameIgnoringCase(tag.attributes->FirstAttributeName(), attribute_)) return true;
    if (value_.empty()) return false;
    return !SameIgnoringCase(tag.attributes->FirstAttributeValue(), value_);
}

void CHtmlElementCollection::TagOpened(const CLiteHTMLTag& tag, uint32_t, bool&) {
    auto node = std::make_shared<Node>();
    node->element.name = tag.TagName();
    node->element.start = tag.start;
    node->element.end = tag.end;
    node->element.rejected = IsRejected(tag);
    node->parent = current_;
    current_->children.push_back(node);
    // Later tags nest below this one until a closing tag moves current_ back up. The parent's list
    // of children keeps the node alive.
    current_ = node.get();
}

void CHtmlElementCollection::TagClosed(const CLiteHTMLTag& tag, uint32_t, bool&) {
    const std::string name = tag.TagName();
    // Looks for the latest unclosed element of that name, first among the children of current_,
    // then one level up at a time. In "<p><br></p>" current_ is the br; the p is found among the
    // root's children, and the br stays unclosed inside it. A closing tag without a partner
    // changes nothing.
    for (Node* level = current_; level; level = level->parent) {
        for (auto it = level->children.rbegin(); it != level->children.rend(); ++it) {
            HTMLElement& e = (*it)->element;
            if (e.closed || !SameIgnoringCase(e.name, name)) continue;
            e.closeStart = tag.start;
            e.closeEnd = tag.end;
            e.closed = true;
            // Continues at the parent of the closed element, so the next tag becomes its sibling.
            current_ = level;
            return;
        }
    }
}

// Counts from zero on each call, also for a parse that was aborted. The explicit stack avoids deep
// recursion on deeply nested markup, and its visiting order does not matter for counting.
void CHtmlElementCollection::ParseEnded(uint32_t, bool) {
    total = matched = 0;
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        for (const auto& child : n->children) {
            ++total;
            if (!child->element.rejected) ++matched;
            stack.push_back(child.get());
        }
    }
}

// Gives the source between the opening and closing tag of the first accepted element, inner markup
// included. It returns false until ParseEnded has counted a match.
bool CHtmlElementCollection::GetMatchedText(std::u16string_view source, std::u16string& text) const {
    if (matched == 0) return false;
    // Depth first in document order: a node before its children.
    std::vector<const Node*> stack;
    // Children go on the stack last to first, so the first child is taken off first.
    for (auto it = root_->children.rbegin(); it != root_->children.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!n->element.rejected) {
            const HTMLElement& e = n->element;
            // An element never closed: as many characters as its opening tag has.
            const size_t from = e.end;
            // For "<p>abcdef" without a closing tag, start 0 and end 3 give to = 6 and the text
            // "abc".
            const size_t to = e.closed ? e.closeStart : size_t(e.end) + (e.end - e.start);
            text.clear();
            // An empty element has closeStart equal to its own start, before from, so its text is
            // empty although the result is true. Clamping to the source keeps the estimated end of
            // an unclosed element inside it.
            if (from < source.size() && to > from) text = source.substr(from, std::min(to, source.size()) - from);
            return true;
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
    return false;
}

} // namespace controls
