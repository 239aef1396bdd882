#include "store/xmldom.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "platform/fs.h"
#include "platform/msgbox.h"
#include "platform/numparse.h"
#include "platform/strings.h"

namespace xmldom {

XmlError::XmlError(uint32_t code, std::string detail)
    : std::runtime_error(detail.empty() ? ErrorText(code) : ErrorText(code) + " (" + detail + ")"),
      code_(code),
      detail_(std::move(detail)) {}

std::string ErrorText(uint32_t code) {
    switch (code) {
    case kErrNullElement: return "Invalid pointer";
    case kErrConversion: return "Type mismatch.";
    case kErrSave: return "Access is denied.";
    default: return plat::StrPrintf("Unknown error 0x%0X", code);
    }
}

void ReportError(std::string_view prefix, uint32_t code) {
    std::string text(prefix);
    text += ErrorText(code);
    plat::MessageBox(text, plat::kProductName, plat::MB_OK | plat::MB_ICONINFORMATION);
}

void ReportError(std::string_view prefix, const XmlError& error) {
    if (error.detail().empty()) return ReportError(prefix, error.code());
    std::string text(prefix);
    text += error.what();
    plat::MessageBox(text, plat::kProductName, plat::MB_OK | plat::MB_ICONINFORMATION);
}

pugi::xml_node Need(pugi::xml_node parent, const char* name) {
    if (!parent) throw XmlError(kErrNullElement);
    return Need(parent.child(name));
}

pugi::xml_node Need(pugi::xml_node node) {
    if (!node) throw XmlError(kErrNullElement);
    return node;
}

pugi::xml_node Append(pugi::xml_node parent, const char* name) {
    return Need(Need(parent).append_child(name));
}

void SetInt(pugi::xml_node node, const char* name, int32_t value) {
    SetText(node, name, std::to_string(value));
}

void SetText(pugi::xml_node node, const char* name, std::string_view value) {
    pugi::xml_attribute a = Need(node).attribute(name);
    if (!a) a = node.append_attribute(name);
    a.set_value(std::string(value).c_str());
}

uint32_t ToU32(std::string_view text) { return plat::StrToU32(text, 10).value; }

bool GetU32(pugi::xml_node node, const char* name, uint32_t* out) {
    pugi::xml_attribute a = Need(node).attribute(name);
    if (!a) return false;
    *out = ToU32(a.value());
    return true;
}

bool GetText(pugi::xml_node node, const char* name, std::string* out) {
    pugi::xml_attribute a = Need(node).attribute(name);
    if (!a) return false;
    *out = a.value();
    return true;
}

uint32_t RequireU32(pugi::xml_node node, const char* name) {
    uint32_t v = 0;
    if (!GetU32(node, name, &v)) throw XmlError(kErrConversion);
    return v;
}

std::string RequireText(pugi::xml_node node, const char* name) {
    std::string v;
    if (!GetText(node, name, &v)) throw XmlError(kErrConversion);
    return v;
}

std::string IndexName(int i) { return "_" + std::to_string(i); }

pugi::xml_node Load(pugi::xml_document& doc, const std::string& path) {
    doc.reset();
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return {};
    pugi::xml_parse_result r = doc.load_buffer(bytes->data(), bytes->size());
    if (!r) {
        doc.reset();
        return {};
    }
    return doc.document_element();
}

std::string ToText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void Save(const pugi::xml_document& doc, const std::string& path) {
    errno = 0;
    if (!plat::WriteFileAtomic(path, ToText(doc))) {
        // The system's words for why (a full disk, a read-only folder) follow the code's text.
        const int cause = errno;
        throw XmlError(kErrSave, cause ? std::strerror(cause) : std::string());
    }
}

bool XmlStringListIo(StringList& list, const char* name, pugi::xml_node parent, int direction) {
    try {
        if (direction == 0) {
            pugi::xml_node e = Append(parent, name);
            SetInt(e, "Count", static_cast<int32_t>(list.size()));
            for (size_t i = 0; i < list.size(); ++i)
                SetText(Append(e, IndexName(static_cast<int>(i)).c_str()), "Value", list[i]);
            return true;
        }
        if (direction != 1) return false;
        list.clear();
        pugi::xml_node e = Need(parent, name);
        uint32_t count = 0;
        if (!GetU32(e, "Count", &count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            std::string key = IndexName(static_cast<int>(i));
            if (pugi::xml_attribute old = e.attribute(key.c_str())) {
                if (*old.value()) list.emplace_back(old.value());
                continue;
            }
            pugi::xml_node item = e.child(key.c_str());
            if (!item) return true;
            std::string v = RequireText(item, "Value");
            if (v.empty()) continue;
            bool seen = false;
            for (const std::string& x : list) seen = seen || x == v;
            if (!seen) list.push_back(std::move(v));
        }
        return true;
    } catch (const XmlError& err) {
        ReportError("Error:", err);
        return false;
    }
}

} // namespace xmldom
