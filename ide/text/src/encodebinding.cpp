/*
 * Keeps one process-wide pointer to a codec object and wraps the raw buffer interface behind it in
 * helpers that return standard strings and optionals. Each helper that converts or asks loads the
 * pointer once, answers with a failure or default value when nothing is bound, and copies the
 * result out before the codec's buffer is given back. BindEncodeConvert has to run first; the
 * pointer is not owned, so the object must outlive its binding.
 */
#include "text/encodeconvert.h"

#include <atomic>
#include <memory>

#include "platform/text.h"

namespace text {

namespace {

std::atomic<CEncodeConvert*> g_codec{nullptr};

// A buffer handed out by the object, given back to it.
template <typename T>
struct Handed {
    // Buffers go back through the codec that made them, because a loaded module may use another
    // allocator than its host.
    CEncodeConvert* codec;
    T* data = nullptr;
    size_t length = 0;
    ~Handed() {
        if (!data) return;
        if constexpr (std::is_same_v<T, char>)
            codec->FreeMultiByte(data);
        else
            codec->FreeWide(data);
    }
};

} // namespace

void BindEncodeConvert(CEncodeConvert* codec) { g_codec.store(codec); }
CEncodeConvert* BoundEncodeConvert() { return g_codec.load(); }

std::optional<Detection> CodecDetect(std::string_view bytes) {
    CEncodeConvert* c = BoundEncodeConvert();
    if (!c) return std::nullopt;
    int kind = 0, cp = 0, mark = 0;
    c->DetectEncoding(bytes.data(), bytes.size(), &kind, &cp, &mark);
    return Detection{kind, cp, static_cast<size_t>(mark)};
}

std::optional<std::u16string> CodecToWide(std::string_view bytes, int codePage) {
    CEncodeConvert* c = BoundEncodeConvert();
    if (!c) return std::nullopt;
    Handed<char16_t> out{c};
    if (c->MultiByteToWide(bytes.data(), bytes.size(), codePage, &out.data, &out.length) != 1 || !out.data)
        return std::nullopt;
    return std::u16string(out.data, out.length);
}

WideResult CodecToBytes(std::u16string_view text, int codePage) {
    WideResult r;
    CEncodeConvert* c = BoundEncodeConvert();
    if (!c) return r;
    Handed<char> out{c};
    r.status = c->WideToMultiByte(text.data(), text.size(), codePage, &out.data, &out.length);
    // Status 0 is kept as a result with replaced characters: U+4F60 to 1252 gives "?" and 0.
    if (r.status < 0 || !out.data) {
        r.status = -1;
        return r;
    }
    r.bytes.assign(out.data, out.length);
    return r;
}

int CodecCodePage(int kind) {
    CEncodeConvert* c = BoundEncodeConvert();
    return c ? c->GetCodePageOfType(kind) : kCpAnsi;
}

std::string CodecByteOrderMark(int kind) {
    CEncodeConvert* c = BoundEncodeConvert();
    const char* mark = nullptr;
    size_t length = 0;
    if (!c || c->GetByteOrderMark(kind, &mark, &length) != 1 || !mark) return {};
    return std::string(mark, length);
}

bool CodecAnsiCopy(const std::string& file, std::string* copy) {
    CEncodeConvert* c = BoundEncodeConvert();
    if (!c) return false;
    std::u16string source = plat::Utf8ToUtf16(file);
    char16_t out[kPathUnits] = {};
    // The caller's string is assigned only after success, so it survives a failure unchanged.
    if (c->ConvertFileToAnsi(source.c_str(), out) != 1) return false;
    *copy = plat::Utf16zToUtf8(out);
    return true;
}

} // namespace text
