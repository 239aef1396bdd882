// The site lists of closed and reopened options and selections, and the site's system.xml.
#include "optmodel/sitelist.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/text.h"

namespace optmodel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at the end; the first character always stays in the base.
bool SplitNumber(std::string_view name, std::string_view* base, uint32_t* number) {
    // The outputs are untouched when this fails, so callers must look at the result first.
    if (name.size() < 2 || !IsDigit(name.back())) return false;
    size_t i = name.size();
    while (i > 1 && IsDigit(name[i - 1])) --i;
    uint32_t v = 0;
    // Unsigned arithmetic: a run of digits above 4294967295 wraps around and is not rejected.
    for (size_t j = i; j < name.size(); ++j) v = v * 10 + static_cast<uint32_t>(name[j] - '0');
    *base = name.substr(0, i);
    *number = v;
    return true;
}

} // namespace

// Splits a name into a base and a number range. PA0-7 gives PA, 0 and 7; PB3 has no second number
// and gives PB with 3 as both ends. A name that does not end in a number returns false.
bool SplitRangeName(std::string_view name, std::string* base, uint32_t* lo, uint32_t* hi) {
    std::string_view b1;
    if (!SplitNumber(name, &b1, hi)) return false;
    std::string_view trimmed = b1;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '-')) trimmed.remove_suffix(1);
    std::string_view b2;
    uint32_t low = 0;
    if (SplitNumber(trimmed, &b2, &low)) {
        *base = std::string(b2);
        *lo = low;
    } else {
        *base = std::string(b1);
        *lo = *hi;
    }
    return true;
}

void SiteList::ListOption(std::string_view name) { names_.emplace_back(name); }

// Matches the exact spelling and removes one entry, so a name listed twice stays listed after one
// call.
void SiteList::UnlistOption(std::string_view name) {
    auto it = std::find(names_.begin(), names_.end(), name);
    if (it != names_.end()) names_.erase(it);
}

void SiteList::ListSelection(std::string_view option, std::string_view text, const chipcfg::Token* token) {
    auto it = pairs_.find(option);
    if (it == pairs_.end()) it = pairs_.emplace(std::string(option), std::vector<Pair>{}).first;
    Pair p;
    if (token) p.token = *token;
    p.text = std::string(text);
    it->second.push_back(std::move(p));
}

// Removes all pairs with exactly this text. The option's key stays even when its last pair goes,
// and IsOptionListed goes by the key.
void SiteList::UnlistSelection(std::string_view option, std::string_view text) {
    auto it = pairs_.find(option);
    if (it == pairs_.end()) return;
    std::erase_if(it->second, [&](const Pair& p) { return p.text == text; });
}

bool SiteList::IsOptionListed(std::string_view name) const {
    // An option with an entry for its selections is not listed as a whole; its selections are then
    // judged one at a time by the other two checks.
    if (pairs_.find(name) != pairs_.end()) return false;
    for (const std::string& n : names_)
        if (plat::IEquals(n, name)) return true;
    std::string q;
    uint32_t qlo = 0, qhi = 0;
    if (name.empty() || !IsDigit(name.back()) || !SplitRangeName(name, &q, &qlo, &qhi)) return false;
    for (const std::string& e : names_) {
        if (e.find(q) == std::string::npos) continue;
        std::string eb;
        uint32_t elo = 0, ehi = 0;
        if (!SplitRangeName(e, &eb, &elo, &ehi)) continue;
        // The whole range asked for must lie inside the listed one. Against PA0-7, PA3 matches
        // since 0 <= 3 <= 7, but PA6-9 does not because 9 is past the end.
        if (elo <= qlo && qlo <= ehi && elo <= qhi && qhi <= ehi) return true;
    }
    return false;
}

bool SiteList::IsSelectionListed(std::string_view option, std::string_view text, bool internalSite) const {
    // On the internal site no selection counts as listed; IsBitListed follows the same rule.
    if (internalSite) return false;
    auto it = pairs_.find(option);
    if (it == pairs_.end()) return false;
    for (const Pair& p : it->second)
        if (plat::IEquals(p.text, text)) return true;
    return false;
}

bool SiteList::IsBitListed(std::string_view option, uint32_t mask, bool internalSite) const {
    if (internalSite) return false;
    auto it = pairs_.find(option);
    if (it == pairs_.end()) return false;
    for (const Pair& p : it->second) {
        // The masks are compared only while the pairs are numbers; the first pair of another kind
        // ends the search with false. A listed 6 matches mask 2 or 4 but not mask 1.
        if (p.token.kind != chipcfg::kTokNumber) return false;
        if (static_cast<uint32_t>(p.token.value) & mask) return true;
    }
    return false;
}

void SiteList::Clear() {
    names_.clear();
    pairs_.clear();
}

// Adjusts the two lists from the site's XML file. The result is 0 on every path, so it does not
// tell a missing file or chip from a finished run.
int LoadSiteLists(const std::string& chip, SiteList& notOpen, SiteList& open) {
    std::optional<std::string> path;
    if (const char* list = std::getenv("QXCFG"))
        for (const std::string& dir : plat::SplitPathList(list))
            if (!path) path = plat::FindNoCase(dir, "system.xml");
    if (!path) return 0;
    pugi::xml_document doc;
    if (!doc.load_file(path->c_str())) return 0;
    pugi::xml_node node = doc.document_element();
    std::string part;
    // The chip name is a path of element names below the root, split at either slash: A/B\C goes
    // to A, then B, then C. The loop runs one step past the end to handle the last part, and empty
    // parts are skipped.
    for (size_t i = 0; i <= chip.size(); ++i) {
        if (i == chip.size() || chip[i] == '/' || chip[i] == '\\') {
            if (!part.empty()) node = node.child(part.c_str());
            part.clear();
            if (!node) return 0;
        } else {
            part += chip[i];
        }
    }
    // An option with child elements moves just those selections from one list to the other; one
    // without any moves as a whole. A missing group is a null pugixml node with no children, so
    // nothing happens.
    auto move = [&](pugi::xml_node group, SiteList& from, SiteList& to) {
        for (pugi::xml_node option : group.children()) {
            if (option.type() != pugi::node_element) continue;
            std::string name = option.attribute("Name").value();
            bool any = false;
            for (pugi::xml_node sel : option.children()) {
                if (sel.type() != pugi::node_element) continue;
                any = true;
                std::string text = sel.attribute("Name").value();
                from.UnlistSelection(name, text);
                to.ListSelection(name, text);
            }
            if (!any) {
                from.UnlistOption(name);
                to.ListOption(name);
            }
        }
    };
    move(node.child("OPEN"), notOpen, open);
    // This runs second, so a selection named in both groups ends up closed.
    move(node.child("NOOPEN"), open, notOpen);
    return 0;
}

} // namespace optmodel
