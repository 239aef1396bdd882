/*
 * Works out source file names, tells whether C is ruled out for a chip, and finds the chip an
 * option file was made for. ReadOptionFileChip loads the bytes and passes them to
 * ReadOptionBytesChip, whose text OptionFileMatches can compare with the wizard's chip. The set
 * from LoadDisableCList can serve IsCLanguageBlocked as its list of names. The functions share no
 * state.
 */
#include "startwiz/sourcepages.h"

#include <pugixml.hpp>

#include "optfile/optfile.h"
#include "platform/fs.h"
#include "platform/text.h"

namespace startwiz {

std::set<std::string> LoadDisableCList(const std::string& toolchainFile) {
    std::set<std::string> out;
    pugi::xml_document doc;
    // A file that cannot be loaded gives an empty set, so no chip is then blocked by name.
    if (!doc.load_file(toolchainFile.c_str())) return out;
    for (pugi::xml_node n = doc.document_element().child("DisableC").first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) out.insert(n.attribute("Name").value());
    return out;
}

bool IsCLanguageBlocked(int chipLongInstr, int toolLongInstr, const std::set<std::string>& disabled,
                        const std::string& chipName, int romWidth) {
    return (chipLongInstr && !toolLongInstr) || disabled.count(chipName) != 0 || romWidth == 12 || romWidth == 13;
}

// One trailing dot is dropped before the extension is tested: with language 1, "main." becomes
// "main.c", "main.c" stays as it is and "main.asm" becomes "main.asm.c".
std::string CompleteSourceName(std::string name, int language) {
    if (name.empty()) return name;
    if (name.back() == '.') name.pop_back();
    const char* ext = language == 1 ? ".c" : ".asm";
    if (!name.ends_with(ext)) name += ext;
    return name;
}

std::string SourceTitleOf(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

int ReadOptionBytesChip(std::string_view bytes, std::string& chip) {
    chip.clear();
    optfile::Reader reader(bytes);
    optfile::Record r;
    if (!reader.ReadHeader()) return kNotAnOptionFile;
    while (reader.Next(&r)) {
        std::optional<std::string_view> name = optfile::ComentChipName(r, optfile::Count::Ignored, true);
        if (name && !name->empty()) {
            // The name as shown: up to the first NUL or byte outside ASCII.
            for (char c : *name) {
                if (c == '\0' || static_cast<uint8_t>(c) >= 0x80) break;
                chip += c;
            }
            return 0;
        }
        // Reaching the end record without a name counts as success with chip left empty, so a
        // caller has to look at the text as well as the result.
        if (r.type == optfile::kRecEnd) return 0;
    }
    return kNotAnOptionFile;
}

int ReadOptionFileChip(const std::string& path, std::string& chip) {
    chip.clear();
    if (!plat::FileExists(path)) return kOptionFileMissing;
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return kNotAnOptionFile;
    return ReadOptionBytesChip(*bytes, chip);
}

bool OptionFileMatches(const std::string& chipText, const std::string& fileChip) {
    size_t slash = chipText.find('/');
    std::string first = chipText.substr(0, slash);
    std::string second = slash == std::string::npos ? "" : chipText.substr(slash + 1);
    // The second half is tried only when it holds text, since an empty prefix fits any name. With
    // "AB12/AB14" a file made for "AB14X" matches through the second half.
    return plat::IStartsWith(fileChip, first) || (!second.empty() && plat::IStartsWith(fileChip, second));
}

} // namespace startwiz
