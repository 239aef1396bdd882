// The chip's option layout from its configuration file: decoded into a temporary text, then the
// version line, the BODY section (body line, option and voice lines, items and their values) and
// the VERIFY section; and the conditions that decide which value texts a report shows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "chipcfg/lines.h"
#include "records/cfgcodec.h"
#include "digest_internal.h"
#include "platform/fs.h"
#include "platform/numparse.h"
#include "platform/paths.h"
#include "platform/sync.h"
#include "platform/tempfile.h"
#include "platform/text.h"
#include "platform/userdir.h"

namespace optdigest {

namespace {

constexpr size_t kLineMax = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }

std::string_view SkipBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// The file's lines, each cut at kLineMax characters.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines = chipcfg::ReadConfigLines(text);
    for (std::string_view& line : lines) line = line.substr(0, kLineMax);
    return lines;
}

// "[word]" after blanks, the word compared without regard to case.
bool IsSectionLine(std::string_view line, std::string_view word) {
    std::optional<std::string_view> name = chipcfg::SectionName(line);
    return name && plat::IEquals(*name, word);
}

// A cursor over one line of the grammar.
class Cur {
public:
    explicit Cur(std::string_view s) : s_(s) {}
    void Blanks() { s_ = SkipBlanks(s_); }
    bool End() {
        Blanks();
        return s_.empty();
    }
    char Peek() {
        Blanks();
        return s_.empty() ? '\0' : s_.front();
    }
    bool Take(char c) {
        if (Peek() != c) return false;
        s_.remove_prefix(1);
        return true;
    }
    // A quoted text of at most `max` characters.
    bool Quoted(size_t max, std::string* out) {
        Blanks();
        if (s_.empty() || !IsQuote(s_.front())) return false;
        char q = s_.front();
        size_t close = s_.find(q, 1);
        if (close == std::string_view::npos) return false;
        *out = std::string(s_.substr(1, std::min(close - 1, max)));
        s_.remove_prefix(close + 1);
        return true;
    }
    // A number in the chip files' notation (radix letter H, O, B or none); an empty run is
    // allowed only when `allowEmpty`.
    bool Number(uint32_t* v, bool allowEmpty = false) {
        Blanks();
        size_t digits = 0;
        while (digits < s_.size() && plat::HexDigitValue(s_[digits]) >= 0) ++digits;
        if (digits == 0 && !allowEmpty) return false;
        plat::U32Result r = plat::ParseAsmNumber(s_);
        if (!r.ok) return false;
        *v = r.value;
        s_.remove_prefix(r.end);
        return true;
    }
    // Letters, digits and underscores.
    bool Word(size_t max, std::string* out) {
        Blanks();
        size_t n = 0;
        while (n < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[n])) || s_[n] == '_')) ++n;
        if (n == 0) return false;
        *out = std::string(s_.substr(0, std::min(n, max)));
        s_.remove_prefix(n);
        return true;
    }
    std::string_view rest() const { return s_; }

private:
    std::string_view s_;
};

// "PA%0" with mask 0x0F becomes "PA0-3": the digits after '%' start the range and each set bit of
// the mask from bit 0 upward adds one, up to the first clear bit after a set one.
std::string RangeName(const std::string& name, uint16_t mask) {
    size_t pct = name.find('%');
    if (pct == std::string::npos || pct + 1 >= name.size() || !std::isdigit(static_cast<unsigned char>(name[pct + 1])))
        return name;
    size_t end = pct + 1;
    while (end < name.size() && std::isdigit(static_cast<unsigned char>(name[end]))) ++end;
    std::string digits = name.substr(pct + 1, end - pct - 1);
    uint32_t start = plat::StrToU32(digits).value;
    int set = -1;
    for (int bit = 0; bit < 8; ++bit) {
        if (mask >> bit & 1)
            ++set;
        else if (set >= 0)
            break;
    }
    uint32_t last = start + static_cast<uint32_t>(std::max(set, 0));
    return name.substr(0, pct) + digits + "-" + std::to_string(last) + name.substr(end);
}

struct Term {
    std::string name;
    std::string op;
    uint32_t number = 0;
};

} // namespace

std::string Digest::ConfigurationPath(const std::string& chip) const {
    std::string name = chip + "." + options_.oem.cfg;
    if (!plat::IsPlainFileName(name)) return plat::JoinPath(options_.ownDir, "?");
    if (auto p = plat::FindNoCase(".", name)) return *p;
    if (const char* list = std::getenv("QXCFG"))
        for (const std::string& dir : plat::SplitPathList(list))
            if (auto p = plat::FindNoCase(dir, name)) return *p;
    if (auto p = plat::FindNoCase(options_.ownDir, name)) return *p;
    // The chip data that ships with the suite lies in "chips" beside the library.
    if (auto p = plat::FindNoCase(plat::JoinPath(options_.ownDir, "chips"), name)) return *p;
    return plat::JoinPath(options_.ownDir, name);
}

bool Digest::ReadChipConfiguration(const std::string& cfgPath) {
    plat::TempFile tmp;
    bool made = tmp.Create("~cfg", ".tmp") || tmp.Create("~cfg", ".tmp", plat::QxCommonAppDataDir());
    if (!made || chipdata::DecodeCfgFile(cfgPath.c_str(), tmp.path().c_str()) != chipdata::CFG_OK) {
        Message(4);
        return false;
    }
    auto text = plat::ReadFileBytes(tmp.path());
    if (!text) {
        Message(1, {tmp.path()});
        return false;
    }
    std::vector<std::string_view> lines = Lines(*text);

    // No option module: said by the file, or no module beside it.
    bool noModule = false;
    for (std::string_view l : lines) {
        if (!l.empty() && l.front() == ';') continue;
        if (SkipBlanks(l).substr(0, 8) == "OTPNODLL") noModule = true;
    }
    if (!noModule) {
        std::string dir = plat::DirOf(cfgPath);
        std::string stem = plat::StemOf(cfgPath);
        noModule = !plat::FindNoCase(dir.empty() ? "." : dir, stem + ".so") &&
                   !plat::FindNoCase(dir.empty() ? "." : dir, stem + ".DLL");
    }
    model_.noOptionModule = noModule;

    bool version = false;
    for (std::string_view l : lines) {
        if (!IsSectionLine(l, "Version")) continue;
        std::string_view rest = SkipBlanks(SkipBlanks(l).substr(9));
        size_t n = 0;
        while (n < rest.size() && !IsBlank(rest[n]) && rest[n] != ',') ++n;
        std::string word(rest.substr(0, std::min<size_t>(n, 9)));
        int major = 0, minor = 0;
        char tail = 0;
        if (std::sscanf(word.c_str(), "%d.%d%c", &major, &minor, &tail) == 2) {
            version = true;
            model_.version = static_cast<uint16_t>(minor * 256 + major);
            std::string_view after = SkipBlanks(rest.substr(n));
            if (!after.empty() && after.front() == ',') {
                std::string num(SkipBlanks(after.substr(1)));
                plat::U32Result t = plat::StrToU32(num, 0);
                if (t.end > 0) model_.versionType = t.value;
            }
        }
        break;
    }
    if (!version) {
        Message(5, {tmp.path()});
        return false;
    }
    size_t at = 0;
    if (!ParseBody(lines, &at)) {
        Message(7);
        return false;
    }
    ReadVerifySection(lines);
    return true;
}

bool Digest::ParseBody(const std::vector<std::string_view>& lines, size_t* at) {
    std::optional<chipcfg::SectionRange> body = chipcfg::FindSection(lines, "BODY");
    if (!body) return false;
    size_t i = body->begin;
    // The body line.
    for (;; ++i) {
        if (i == lines.size()) return false;
        if (!lines[i].empty() && lines[i].front() == '[') return false;
        if (!lines[i].empty() && IsQuote(lines[i].front())) break;
    }
    {
        Cur c(lines[i++]);
        std::string name;
        if (!c.Quoted(255, &name) || !c.Take(',') || !c.Number(&model_.codeOffset) || !c.Take(',') ||
            !c.Number(&model_.codeSize))
            return false;
        model_.name = plat::ToUpperAscii(name);
        if (c.Take(',')) {
            if (!c.Number(&model_.optionValue)) return false;
            if (i == lines.size()) return false;
            Cur v(lines[i++]);
            std::string word;
            if (v.Quoted(10, &word) && word == "VOICE") {
                if (!v.Take(',') || !v.Number(&model_.voiceValue) || !v.Take(',') || !v.Number(&model_.voiceValue2))
                    return false;
            }
        } else {
            if (i == lines.size()) return false;
            Cur o(lines[i++]);
            std::string word;
            if (!o.Quoted(10, &word) || !plat::IEquals(word, "option") || !o.Take(',') ||
                !o.Number(&model_.optionValue) || !o.Take(',') || !o.Number(&model_.optionValue2))
                return false;
            if (i < lines.size()) {
                Cur v(lines[i++]);  // consumed even when it is no voice line
                if (v.Quoted(10, &word) && plat::IEquals(word, "voice")) {
                    if (!v.Take(',') || !v.Number(&model_.voiceValue) || !v.Take(',') ||
                        !v.Number(&model_.voiceValue2))
                        return false;
                }
            }
        }
    }
    // The items and their values.
    while (i < lines.size()) {
        std::string_view line = lines[i];
        if (!line.empty() && line.front() == '[') break;
        ++i;
        if (line.empty() || !IsQuote(line.front())) continue;
        OptionItem item;
        uint32_t mask = 0, count = 0;
        Cur c(line);
        if (!c.Quoted(127, &item.name) || !c.Take(',') || !c.Number(&item.byteIndex) || !c.Take(',') ||
            !c.Number(&mask) || !c.Take(',') || !c.Word(127, &item.kind) || !c.Take(',') || !c.Number(&count))
            return false;
        item.mask = static_cast<uint16_t>(mask);
        item.name = RangeName(item.name, item.mask);
        const bool internal = item.kind == "INTERNAL_ITEM";
        while (item.values.size() < count) {
            if (i == lines.size()) return false;
            Cur v(lines[i++]);
            if (v.End()) continue;
            OptionValue value;
            uint32_t number = 0;
            if (!v.Number(&number, true)) return false;
            if (v.rest().substr(0, 1) == ";") continue;  // not counted
            if (!v.Take(',')) return false;
            value.value = static_cast<uint16_t>(number);
            if (v.Peek() == '{') {
                std::string_view r = v.rest();
                size_t close = r.find('}');
                if (close == std::string_view::npos) return false;
                value.shortText = std::string(r.substr(1, std::min<size_t>(close - 1, 79)));
                v = Cur(r.substr(close + 1));
                if (!v.Take(',')) return false;
            } else if (internal) {
                return false;
            }
            if (!v.Quoted(79, &value.text)) return false;
            if (v.Take(',')) {
                std::string_view r = SkipBlanks(v.rest());
                size_t semi = r.find(';');
                std::string cond = plat::Trim(r.substr(0, semi));
                if (cond.empty()) return false;
                value.condition = cond.substr(0, 199);
            }
            item.values.push_back(std::move(value));
        }
        model_.items.push_back(std::move(item));
    }
    *at = i;
    return true;
}

void Digest::ReadVerifySection(const std::vector<std::string_view>& lines) {
    unopen_.clear();
    size_t i = 0;
    while (i < lines.size() && !IsSectionLine(lines[i], "VERIFY")) ++i;
    for (++i; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (!line.empty() && line.front() == '[') break;
        if (line.empty() || !IsQuote(line.front())) continue;
        Cur c(line);
        UnOpenOption u;
        if (!c.Quoted(255, &u.name)) continue;
        std::string text;
        while (c.Take(',') && c.Quoted(255, &text)) u.texts.push_back(text);
        unopen_.push_back(std::move(u));
    }
}

bool Digest::IsItemHidden(const OptionItem& item) const {
    for (const UnOpenOption& u : unopen_) {
        if (plat::IEquals(u.name, item.name)) return u.texts.empty();
    }
    return false;
}

// Terms "'name' op number" joined by AND or OR (AND binds tighter); at most ten terms. A
// malformed condition is false.
bool Digest::EvaluateCondition(std::string_view condition) const {
    std::string_view s = condition;
    auto skip = [&] {
        while (!s.empty() && (IsBlank(s.front()) || s.front() == ',' || s.front() == '\r' || s.front() == '\n'))
            s.remove_prefix(1);
    };
    auto term = [&](bool* result) -> bool {
        skip();
        if (s.empty() || !IsQuote(s.front())) return false;
        char q = s.front();
        size_t close = s.find(q, 1);
        if (close == std::string_view::npos) return false;
        std::string name(s.substr(1, close - 1));
        s.remove_prefix(close + 1);
        skip();
        size_t n = 0;
        while (n < s.size() && n < 2 && !IsBlank(s[n]) && s[n] != ',' && plat::HexDigitValue(s[n]) < 0) ++n;
        std::string op(s.substr(0, n));
        s.remove_prefix(n);
        skip();
        plat::U32Result r = plat::ParseAsmNumber(s);
        if (!r.ok) return false;
        s.remove_prefix(r.end);
        uint32_t number = r.value;
        *result = false;
        for (const OptionItem& item : model_.items) {
            if (item.kind != "NON_IO_ITEM" || !plat::IEquals(item.name, name)) continue;
            uint32_t v = item.current;
            if (op == "!=") *result = v != number;
            else if (op == ">") *result = v > number;
            else if (op == ">=") *result = v >= number;
            else if (op == "<") *result = v < number;
            else if (op == "<=") *result = v <= number;
            else *result = v == number;
            break;
        }
        return true;
    };
    bool any = false, group = true;
    for (int terms = 0; terms < 10; ++terms) {
        bool t = false;
        if (!term(&t)) return false;
        group = group && t;
        skip();
        if (s.empty()) return any || group;
        size_t n = 0;
        while (n < s.size() && std::isalpha(static_cast<unsigned char>(s[n]))) ++n;
        std::string_view word = s.substr(0, n);
        s.remove_prefix(n);
        if (plat::IEquals(word, "OR")) {
            any = any || group;
            group = true;
        } else if (!plat::IEquals(word, "AND")) {
            return false;
        }
    }
    return false;
}

} // namespace optdigest
