// The small HTML reader: the tag accessors (only the first attribute counts, the results are
// copies), the events of a parse, the entities, and the element collection's filter and texts.
#include <gtest/gtest.h>

#include "controls/litehtml.h"

namespace {

using namespace controls;

// Makes a list whose array exists even when it is empty. That differs from a default
// CLiteHTMLAttributes, which has no array at all, and the accessors must cope with both.
CLiteHTMLAttributes List(std::vector<CLiteHTMLElemAttr> attrs) {
    CLiteHTMLAttributes list;
    list.attributes.emplace();
    for (auto& a : attrs) list.attributes->push_back(std::make_unique<CLiteHTMLElemAttr>(a));
    return list;
}

// A missing array and an empty one both give an empty name and value, so a caller needs no check
// beforehand. An attribute with an empty value differs from them just by its name.
TEST(LiteHtml, FirstAttributeOfTheList) {
    struct Case {
        const char* what;
        CLiteHTMLAttributes list;
        const char* name;
        const char* value;
    };
    Case cases[] = {
        {"no array", CLiteHTMLAttributes{}, "", ""},
        {"an empty array", List({}), "", ""},
        {"two attributes", List({{"href", "a.htm"}, {"class", "x"}}), "href", "a.htm"},
        {"an empty value", List({{"selected", ""}, {"id", "y"}}), "selected", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLiteHTMLElemAttr first = c.list.FirstAttribute();
        EXPECT_EQ(first.name, c.name);
        EXPECT_EQ(first.value, c.value);
        EXPECT_EQ(c.list.FirstAttributeName(), c.name);
        EXPECT_EQ(c.list.FirstAttributeValue(), c.value);
    }
}

// Changing a returned name or attribute must not reach the tag, which keeps its own spelling and
// value. The mixed case shows that TagName does not normalise the name either.
TEST(LiteHtml, ResultsAreCopies) {
    CLiteHTMLTag tag;
    tag.name = "TaBle";
    tag.attributes = std::make_unique<CLiteHTMLAttributes>(List({{"ID", "v1"}}));
    std::string name = tag.TagName();
    EXPECT_EQ(name, "TaBle");
    name += "x";
    CLiteHTMLElemAttr first = tag.attributes->FirstAttribute();
    first.value = "changed";
    EXPECT_EQ(tag.TagName(), "TaBle");
    EXPECT_EQ(tag.attributes->FirstAttributeValue(), "v1");
}

} // namespace

namespace {

// Takes the result without a check, so the test texts passed in must be valid UTF-8.
std::u16string U(const char* s) { return *controls::DecodeUtf8Text(s); }

// Every event as a line: "start", "<name a=v>", "</name>", "text:...", "comment:...", "end".
class Recorder : public controls::ILiteHTMLReaderEvents {
public:
    std::vector<std::string> events;
    std::string abortAt;  // the event that asks to stop
    void ParseStarted(uint32_t, bool& abort) override { Add("start", abort); }
    void TagOpened(const controls::CLiteHTMLTag& tag, uint32_t, bool& abort) override {
        std::string e = "<" + tag.name;
        // Two levels can be absent: the attribute object, and the array inside it.
        if (tag.attributes && tag.attributes->attributes)
            for (const auto& a : *tag.attributes->attributes) e += " " + a->name + "=" + a->value;
        Add(e + ">", abort);
    }
    void TagClosed(const controls::CLiteHTMLTag& tag, uint32_t, bool& abort) override { Add("</" + tag.name + ">", abort); }
    void TextFound(std::u16string_view text, uint32_t, bool& abort) override {
        std::string s;
        // Characters outside ASCII become a question mark, which keeps the expected lines
        // readable; their exact codes are checked in EntityCharacters.
        for (char16_t c : text) s += c < 0x80 ? char(c) : '?';
        Add("text:" + s, abort);
    }
    void CommentFound(std::u16string_view text, uint32_t, bool& abort) override {
        Add("comment:" + std::string(text.begin(), text.end()), abort);
    }
    // The end offers no abort flag, so it does not go through Add.
    void ParseEnded(uint32_t, bool aborted) override { events.push_back(aborted ? "end aborted" : "end"); }

private:
    void Add(const std::string& e, bool& abort) {
        events.push_back(e);
        // Sets the flag on every event. With the default empty abortAt no event matches, since
        // each line has some text.
        abort = e == abortAt;
    }
};

// Runs one parse with a fresh reader and returns the recorded lines. Text, entity flag, mask and
// handler must be set before ParseDocument, which does all its work in that one call.
std::vector<std::string> Parse(const char* html, bool entities = true, uint32_t mask = controls::kNotifyAll,
                               const std::string& abortAt = "") {
    const std::u16string text = U(html);
    Recorder r;
    r.abortAt = abortAt;
    controls::CLiteHTMLReader reader;
    reader.SetText(text);
    reader.resolveEntities = entities;
    reader.eventMask = mask;
    reader.handler = &r;
    reader.ParseDocument();
    return r.events;
}

using Events = std::vector<std::string>;

// Markup that cannot be read as a tag or comment comes back as text instead of being lost, and no
// case ends without "end". Blank text gives no event, as the spaces after the last </b> show.
// Entities are decoded in one pass: &amp;lt; becomes &lt; and is not decoded again.
TEST(LiteHtmlReader, EventsOfTheDocument) {
    struct Case {
        const char* what;
        const char* html;
        Events events;
        // Turns entity decoding off for text alone; attribute values are decoded either way, so
        // x&amp;y arrives as x&y.
        bool entities = true;
    } cases[] = {
        {"blanks and text before the first tag", "  \n hello <b>x</b>  ",
         {"start", "text:hello ", "<b>", "text:x", "</b>", "end"}},
        {"entities decoded once", "&amp;lt; &#65;&#x41;&#X41;", {"start", "text:&lt; AAA", "end"}},
        {"accented capitals keep their first letter's case", "&Agrave;&AGRAVE;&agrave;&oslash;&OSLASH;&ETH;&Eth;&eth;",
         {"start", "text:????????", "end"}},
        {"unknown names and an empty name stay as written", "&zz; &; &amp", {"start", "text:&zz; &; &amp", "end"}},
        {"without entity resolution text keeps them, attributes not", "<a href=\"x&amp;y\">&amp;</a>",
         {"start", "<a href=x&y>", "text:&amp;", "</a>", "end"}, false},
        {"a script body is text", "<script>if (a < b) x = \"</p>\";</script>",
         {"start", "<script>", "text:if (a < b) x = \"</p>\";", "</script>", "end"}},
        {"a script empty element does not switch to script text", "<script/><b>x</b>",
         {"start", "<script>", "</script>", "<b>", "text:x", "</b>", "end"}},
        {"an empty element opens and closes", "<br/><img src=a.png />",
         {"start", "<br>", "</br>", "<img src=a.png>", "</img>", "end"}},
        {"an unterminated comment takes the rest", "a<!-- b <p>", {"start", "text:a", "comment: b <p>", "end"}},
        {"a double hyphen inside is no comment", "<!-- a -- b -->", {"start", "text:<!-- a -- b -->", "end"}},
        {"an empty comment raises nothing", "<!---->x", {"start", "text:x", "end"}},
        {"a comment with blanks before its end", "<!--c-- >x", {"start", "comment:c", "text:x", "end"}},
        {"attributes: quotes, unquoted, bare, trimmed and joined lines", "<p a='1' b=two c d=\" x\ny\t\">",
         {"start", "<p a=1 b=two c= d=xy>", "end"}},
        {"an attribute beginning with a digit: no attributes, the tag ends at its >", "<p 9x=1>t",
         {"start", "<p>", "text:t", "end"}},
        {"an unclosed quote leaves the tag incomplete: text", "<p a=\"x>t", {"start", "text:<p a=\"x>t", "end"}},
        {"a < that starts nothing is text", "a < b <1> </ x>", {"start", "text:a < b <1> </ x>", "end"}},
        {"<> is consumed without an event", "a<>b", {"start", "text:a", "text:b", "end"}},
        {"names with - . : _", "<x:y-z.w_v>", {"start", "<x:y-z.w_v>", "end"}},
        {"a closing tag with blanks before >", "</p  >", {"start", "</p>", "end"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.html, c.entities), c.events) << c.what;
}

// The result is the number of characters taken, from the ampersand through the semicolon, and 0
// when the text is no entity and stays as written. Names match without case unless a letter has
// two forms: &COPY; is 169 like &copy;, but &Agrave; is 192 and &agrave; 224. 65536 does not fit
// in 16 bits and gives character 0, yet its 8 characters are still taken.
TEST(LiteHtmlReader, EntityCharacters) {
    struct Case {
        const char* text;
        char16_t character;
        uint32_t used;
    } cases[] = {
        {"&quot;", 34, 6},  {"&amp;", 38, 5},   {"&apos;", 39, 6},   {"&nbsp;", 160, 6},  {"&copy;", 169, 6},
        {"&curren;", 164, 8}, {"&AElig;", 198, 7}, {"&aelig;", 230, 7}, {"&ETH;", 208, 5},   {"&Oslash;", 216, 8},
        {"&THORN;", 222, 7}, {"&szlig;", 223, 7}, {"&eth;", 240, 5},   {"&oslash;", 248, 8}, {"&thorn;", 254, 7},
        {"&yuml;", 255, 6},  {"&Agrave;", 192, 8}, {"&agrave;", 224, 8}, {"&AGRAVE;", 192, 8}, {"&Uuml;", 220, 6},
        {"&#65;", 65, 5},    {"&#x41;", 65, 6},   {"&#X41;", 65, 6},   {"&#65536;", 0, 8},   {"&COPY;", 169, 6},
        {"&zz;", 0, 0},      {"&;", 0, 0},        {"&a;", 0, 0},       {"&#q1;", 0, 0},     {"&amp", 0, 0},
    };
    for (const Case& c : cases) {
        char16_t got = 0;
        EXPECT_EQ(controls::DecodeEntityAt(U(c.text), 0, got), c.used) << c.text;
        // With nothing taken there is no character to compare.
        if (c.used) {
            EXPECT_EQ(int(got), int(c.character)) << c.text;
        }
    }
}

TEST(LiteHtmlReader, MaskAbortAndPosition) {
    // Only the events of the mask reach the handler.
    EXPECT_EQ(Parse("<b>x</b>", true, controls::kNotifyTagOpen | controls::kNotifyText), (Events{"<b>", "text:x"}));
    // An abort stops at once; the end still comes, saying so.
    EXPECT_EQ(Parse("<a><b>x</b>", true, controls::kNotifyAll, "<b>"), (Events{"start", "<a>", "<b>", "end aborted"}));
    EXPECT_EQ(Parse("x", true, controls::kNotifyAll, "start"), (Events{"start", "end aborted"}));
    // No text: nothing at all.
    controls::CLiteHTMLReader reader;
    Recorder r;
    reader.handler = &r;
    // 0 is the number of characters read. A handler gets neither start nor end in this case, so it
    // must not count on them.
    EXPECT_EQ(reader.ParseDocument(), 0u);
    EXPECT_TRUE(r.events.empty());
    const std::u16string text = u"<p>abc</p>";
    reader.SetText(text);
    // The return value counts characters of the source, here the whole of it, and not events or
    // bytes.
    EXPECT_EQ(reader.ParseDocument(), text.size());
    // The text is forgotten afterwards.
    EXPECT_EQ(reader.ParseDocument(), 0u);
}

// Parses with a filtered collection and returns the number of matches with the text found. The
// filter has to be set before the parse, because setting it empties the collection.
std::pair<uint32_t, std::string> Matched(const char* html, const char* tag, const char* attr, const char* value) {
    const std::u16string text = U(html);
    controls::CHtmlElementCollection c;
    c.SetFilter(tag, attr, value);
    controls::CLiteHTMLReader reader;
    reader.SetText(text);
    reader.handler = &c;
    reader.ParseDocument();
    std::u16string inner;
    // "(none)" keeps a failed lookup apart from an element that matched and is empty.
    if (!c.GetMatchedText(text, inner)) return {c.matched, "(none)"};
    return {c.matched, std::string(inner.begin(), inner.end())};
}

// The text found is the raw source between the tags, so inner tags and &amp; stay as they are.
// Without a filter the four elements div, p, p and b all count, and the first one, the div,
// supplies the text.
TEST(LiteHtmlCollection, FilterAndMatchedText) {
    const char* page = "<div><p data-tool=\"x\">one</p><p data-tool='y'>two <b>&amp;</b></p></div>";
    struct Case {
        const char* what;
        const char* html;
        const char* tag;
        const char* attr;
        const char* value;
        // An element that is not closed still counts as a match. Its text is then as long as its
        // opening tag: <p data-tool=y> has 15 characters, so 15 are taken from the 20 that follow,
        // or fewer if the source ends sooner.
        uint32_t matched;
        std::string text;
    } cases[] = {
        {"the second paragraph by its value", page, "p", "data-tool", "y", 1, "two <b>&amp;</b>"},
        {"values compare without case", page, "P", "DATA-TOOL", "Y", 1, "two <b>&amp;</b>"},
        {"no filter: every element, the first found", page, "", "", "", 4,
         "<p data-tool=\"x\">one</p><p data-tool='y'>two <b>&amp;</b></p>"},
        {"the attribute must come first", "<p id=a data-tool=y>t</p>", "p", "data-tool", "y", 0, "(none)"},
        {"a tag without attributes fails an attribute filter", "<p>t</p>", "p", "data-tool", "", 0, "(none)"},
        {"a closing tag without its opening changes nothing", "</p><p data-tool=y>t</p>", "p", "data-tool", "y", 1, "t"},
        {"an unclosed element: as many characters as its tag", "<p data-tool=y>0123456789abcdefghij", "p", "data-tool",
         "y", 1, "0123456789abcde"},
        {"an unclosed element near the end", "<p data-tool=y>ab", "p", "data-tool", "y", 1, "ab"},
        {"an empty element gives an empty text", "<p data-tool=y/>", "p", "data-tool", "y", 1, ""},
    };
    for (const Case& c : cases) {
        auto [matched, text] = Matched(c.html, c.tag, c.attr, c.value);
        EXPECT_EQ(matched, c.matched) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
}

TEST(LiteHtmlCollection, TreeOfOpenAndClosedElements) {
    const std::u16string text = u"<a><b></a><c></c>";
    controls::CHtmlElementCollection c;
    controls::CLiteHTMLReader reader;
    reader.SetText(text);
    reader.handler = &c;
    reader.ParseDocument();
    // b is never closed; </a> closes a one level up, so c is a's sibling.
    EXPECT_EQ(c.total, 3u);
    const auto& root = c.Root();
    EXPECT_EQ(root.element.name, "Root");
    ASSERT_EQ(root.children.size(), 2u);
    const auto& a = *root.children[0];
    EXPECT_TRUE(a.element.closed);
    // The position is that of the closing tag's first character: <a> and <b> take up 0 to 5, so
    // </a> begins at 6.
    EXPECT_EQ(a.element.closeStart, 6u);
    ASSERT_EQ(a.children.size(), 1u);
    // b stays a child of a and is marked as not closed; the closing tag of its parent does not
    // close it.
    EXPECT_FALSE(a.children[0]->element.closed);
    EXPECT_EQ(root.children[1]->element.name, "c");
    // A new filter empties the tree.
    c.SetFilter("p", "", "");
    EXPECT_TRUE(c.Root().children.empty());
    EXPECT_EQ(c.total, 0u);
}

TEST(LiteHtmlText, Utf8Decoding) {
    EXPECT_EQ(controls::DecodeUtf8Text(""), std::u16string());
    // One, two, three and four byte sequences. The last is U+1F600, which needs a surrogate pair:
    // less 0x10000 it is 0xF600, whose upper ten bits 0x3D give 0xD83D and lower ten 0x200 give
    // 0xDE00.
    EXPECT_EQ(controls::DecodeUtf8Text("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"), (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    // In order: a sequence cut short, a continuation byte with no start, a slash coded in two
    // bytes instead of one, the surrogate U+D800, a value of 0x110000 past the end of Unicode, and
    // a byte UTF-8 does not use. One bad sequence makes the whole text fail, with no partial
    // result.
    for (const char* bad : {"\xc3", "\x80", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xff"})
        EXPECT_FALSE(controls::DecodeUtf8Text(bad).has_value()) << bad;
}

} // namespace
