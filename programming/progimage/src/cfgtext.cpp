#include "progimage/cfgtext.h"

#include <algorithm>

#include "chipdata/drvtext.h"

namespace progimage {

void StripComment(std::string& text) {
    if (size_t semi = text.find(';'); semi != std::string::npos) text.resize(semi);
    if (size_t open = text.find("/*"); open != std::string::npos) {
        if (size_t close = text.find("*/", open + 2); close != std::string::npos) text.erase(open, close + 2 - open);
    }
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
}

void CommasToSpaces(std::string& text) { std::replace(text.begin(), text.end(), ',', ' '); }

uint32_t ParseNumber(std::string_view text) { return chipdata::ParseIniNumber(text); }

uint32_t ParseNumberW(std::u16string_view text) {
    std::string narrow;
    ToOemText(text, narrow);
    return ParseNumber(narrow);
}

void ParseDottedPair(std::string_view text, std::vector<std::pair<uint32_t, uint32_t>>& pairs) {
    size_t point = text.find('.');
    if (point == std::string_view::npos) {
        pairs.emplace_back(ParseNumber(text), 0);
    } else {
        pairs.emplace_back(ParseNumber(text.substr(0, point)), ParseNumber(text.substr(point + 1)));
    }
}

std::string SplitBraced(std::string_view text, std::string& head, std::string& tail) {
    size_t open = text.find('{');
    if (open == std::string_view::npos) {
        head.assign(text);
        return {};
    }
    head.assign(text.substr(0, open));
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            tail.assign(text.substr(i + 1));
            return std::string(text.substr(open + 1, i - open - 1));
        }
    }
    return std::string(text.substr(open + 1));
}

void ToOemText(std::u16string_view wide, std::string& narrow) {
    narrow.clear();
    for (char16_t c : wide) narrow.push_back(c < 0x80 ? char(c) : '?');
}

std::vector<std::string> SplitItems(std::string_view text) {
    std::vector<std::string> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) items.emplace_back(text.substr(start, i - start));
    }
    return items;
}

std::vector<std::string> SplitBracedItems(std::string_view text) {
    std::vector<std::string> items;
    std::string group;
    bool open = false;
    for (std::string& token : SplitItems(text)) {
        if (!open && token.find('{') != std::string::npos && token.find('}') == std::string::npos) {
            open = true;
            group = " " + token;
        } else if (open) {
            group += " " + token;
            if (token.find('}') != std::string::npos) {
                items.push_back(std::move(group));
                open = false;
            }
        } else {
            items.push_back(std::move(token));
        }
    }
    return items;
}

}  // namespace progimage
