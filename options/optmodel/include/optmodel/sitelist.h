// The lists of options and selections closed (not-open list) or opened again (open list) for the
// user: filled from the chip configuration file's [VERIFY] section and the site's system.xml.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "chipcfg/lexer.h"

namespace optmodel {

class SiteList {
public:
    struct Pair {
        chipcfg::Token token;  // all zero when the pair did not come from a token
        std::string text;
    };

    void ListOption(std::string_view name);
    void UnlistOption(std::string_view name);
    void ListSelection(std::string_view option, std::string_view text, const chipcfg::Token* token = nullptr);
    void UnlistSelection(std::string_view option, std::string_view text);
    bool IsOptionListed(std::string_view name) const;
    bool IsSelectionListed(std::string_view option, std::string_view text, bool internalSite) const;
    bool IsBitListed(std::string_view option, uint32_t mask, bool internalSite) const;
    void Clear();

    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::map<std::string, std::vector<Pair>, std::less<>> pairs_;
};

// A name ending in digits as a range: base, lo and hi. False when the name does not split.
bool SplitRangeName(std::string_view name, std::string* base, uint32_t* lo, uint32_t* hi);

// Reads system.xml (along QXCFG) for one chip: OPEN entries move from the not-open list to the
// open list, NOOPEN entries the other way. Always 0.
int LoadSiteLists(const std::string& chip, SiteList& notOpen, SiteList& open);

} // namespace optmodel
