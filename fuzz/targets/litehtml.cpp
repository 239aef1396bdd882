// The small HTML reader over a page: bytes decoded from UTF-8, parsed with every event and with
// and without entity resolution, the element collection filtered as the update check asks; the
// positions and texts it reports must lie inside the page.
#include <cstdlib>
#include <string>

#include "controls/litehtml.h"

namespace {

class Checker : public controls::ILiteHTMLReaderEvents {
public:
    explicit Checker(size_t size) : size_(size) {}
    void TagOpened(const controls::CLiteHTMLTag& tag, uint32_t, bool&) override { Check(tag); }
    void TagClosed(const controls::CLiteHTMLTag& tag, uint32_t, bool&) override { Check(tag); }
    void TextFound(std::u16string_view text, uint32_t, bool&) override {
        if (text.size() > size_) std::abort();
    }
    void CommentFound(std::u16string_view text, uint32_t, bool&) override {
        if (text.size() > size_) std::abort();
    }

private:
    void Check(const controls::CLiteHTMLTag& tag) const {
        if (tag.start >= tag.end || tag.end > size_) std::abort();
    }
    size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto text = controls::DecodeUtf8Text(bytes);
    if (!text) return 0;
    for (bool entities : {true, false}) {
        Checker checker(text->size());
        controls::CLiteHTMLReader reader;
        reader.SetText(*text);
        reader.resolveEntities = entities;
        reader.handler = &checker;
        if (reader.ParseDocument() > text->size()) std::abort();
    }
    controls::CHtmlElementCollection collection;
    collection.SetFilter("p", "data-tool", "QX-Benchline");
    controls::CLiteHTMLReader reader;
    reader.SetText(*text);
    reader.handler = &collection;
    reader.ParseDocument();
    if (collection.matched > collection.total) std::abort();
    std::u16string inner;
    if (collection.GetMatchedText(*text, inner) != (collection.matched > 0)) std::abort();
    if (inner.size() > text->size()) std::abort();
    return 0;
}
