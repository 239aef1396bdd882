#include "store/tooltexts.h"

#include <mutex>

#include "platform/ini.h"

namespace store {

namespace {

struct ToolTextSource {
    std::mutex lock;
    std::string file;
    std::string section;
};

ToolTextSource& Source() {
    static ToolTextSource s;
    return s;
}

// Longest translation read, as the tool texts have always been cut.
constexpr int kLongestText = 1024;

} // namespace

void SetToolTextSource(std::string languageFile, std::string section) {
    std::lock_guard<std::mutex> g(Source().lock);
    Source().file = std::move(languageFile);
    Source().section = std::move(section);
}

void SetToolTextFile(std::string languageFile) {
    std::lock_guard<std::mutex> g(Source().lock);
    Source().file = std::move(languageFile);
}

void SetToolTextSection(std::string section) {
    std::lock_guard<std::mutex> g(Source().lock);
    Source().section = std::move(section);
}

void TranslateToolText(std::string& text) {
    std::string file, section;
    {
        std::lock_guard<std::mutex> g(Source().lock);
        file = Source().file;
        section = Source().section;
    }
    if (file.empty() || section.empty() || text.empty()) return;
    text = plat::ini::GetString(file, section, text, text, kLongestText);
}

std::string ToolText(std::string_view text) {
    std::string t(text);
    TranslateToolText(t);
    return t;
}

} // namespace store
