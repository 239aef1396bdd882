/*
 * Keeps the project description's texts as malloc'ed C strings that the description owns, so that
 * SetText can replace one and FreeDescription can release them all.
 */
#include "startwiz/wizstate.h"

#include <cstdlib>
#include <cstring>

namespace startwiz {

char* DupText(const std::string& text) {
    char* p = static_cast<char*>(std::malloc(text.size() + 1));
    if (!p) return nullptr;
    std::memcpy(p, text.c_str(), text.size() + 1);
    return p;
}

char* MakeTextList(const std::vector<std::string>& names) {
    std::string block;
    for (const std::string& n : names) block.append(n).push_back('\0');
    // The extra null ends the list: {"a", "bc"} becomes a, 0, b, c, 0, 0. An empty list gets two
    // nulls.
    block.push_back('\0');
    if (names.empty()) block.push_back('\0');
    char* p = static_cast<char*>(std::malloc(block.size()));
    if (p) std::memcpy(p, block.data(), block.size());
    return p;
}

void SetText(const char*& field, const char* value) {
    // The old text is freed first, so value must be null or another malloc'ed block, never the
    // field's own.
    std::free(const_cast<char*>(field));
    field = value;
}

WizardProjectInfo* NewDescription() { return new WizardProjectInfo{}; }

void FreeDescription(WizardProjectInfo*& info) {
    if (!info) return;
    for (const char** f : {&info->chipName, &info->projectPath, &info->fileList, &info->partialLockLib,
                           &info->secondProjectPath, &info->secondFileList, &info->outputPath,
                           &info->pinforgeSettings, &info->package})
        SetText(*f, nullptr);
    delete info;
    info = nullptr;
}

} // namespace startwiz
