#include "table.h"

#include <cstdlib>
#include <cstring>

#include "platform/ini.h"
#include "platform/text.h"

namespace probeflash {

namespace {

constexpr size_t kValueChars = 260;
constexpr size_t kSectionChars = 65536;
// A model's count of application ids never reaches this: the value holding them is 260 characters.
constexpr int32_t kMaxIdsPerModel = 256;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// atoi: blanks, a sign, decimal digits up to the first other character.
int32_t Decimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX) v = INT32_MAX;
    return int32_t(v);
}

} // namespace

uint16_t HexId(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) i += 2;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + uint64_t(d);
        // An unsigned 32-bit reading saturates.
        if (v > 0xFFFFFFFFu) v = 0xFFFFFFFFu;
    }
    uint32_t r = uint32_t(v);
    if (negative) r = 0u - r;
    return uint16_t(r);
}

std::vector<std::string_view> Tokens(std::string_view value) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string_view::npos) comma = value.size();
        if (comma > start) out.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

AdapterTable::ReadResult AdapterTable::Read(const plat::IniFile& ini) {
    *this = {};
    std::vector<char> block(kSectionChars);
    const size_t used = ini.GetSection("TAPBRIDGE_TYPE", block.data(), block.size());
    for (size_t at = 0; at < used && block[at];) {
        std::string_view line(&block[at]);
        at += line.size() + 1;
        const size_t eq = line.find('=');
        models_.emplace_back(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
    }

    auto kindOf = [&](const std::string& key) {
        const int32_t number = Decimal(key);
        const std::string type = ini.GetString("TAPBRIDGE_TYPE", std::to_string(number), "", kValueChars);
        for (int32_t k = 0; k < int32_t(std::size(kKindNames)); ++k)
            if (type == kKindNames[k]) return k;
        return number;
    };

    for (size_t j = 0; j < models_.size(); ++j) {
        const std::string value = ini.GetString("BL_ID", "BL" + models_[j], "", kValueChars);
        const auto t = Tokens(value);
        TapbridgeId e;
        e.vendor = t.size() > 0 ? HexId(t[0]) : 0;
        e.product = t.size() > 1 ? HexId(t[1]) : 0;
        e.index = int32_t(j);
        e.kind = kindOf(models_[j]);
        if (e.kind > kLastKind) return ReadResult::BadKind;
        boot_.push_back(e);
    }

    selectedProduct_ = HexId(ini.GetString("AP_ID", "PID", "", kValueChars));
    selectedVendor_ = HexId(ini.GetString("AP_ID", "VID", "", kValueChars));

    for (size_t j = 0; j < models_.size(); ++j) {
        const std::string value = ini.GetString("TAPBRIDGE_ID", models_[j], "", kValueChars);
        if (value.empty()) break;
        const auto t = Tokens(value);
        int32_t count = t.empty() ? 0 : Decimal(t[0]);
        if (count < 0) count = 0;
        if (count > kMaxIdsPerModel) count = kMaxIdsPerModel;
        const int32_t kind = kindOf(models_[j]);
        if (kind > kLastKind) return ReadResult::BadKind;
        const size_t first = apps_.size();
        for (int32_t n = 0; n < count; ++n) {
            const size_t v = 1 + size_t(n) * 2;
            TapbridgeId e;
            e.vendor = v < t.size() ? HexId(t[v]) : 0;
            e.product = v + 1 < t.size() ? HexId(t[v + 1]) : 0;
            e.index = int32_t(j);
            e.kind = kind;
            apps_.push_back(e);
        }
        for (size_t m = first; m < apps_.size(); ++m) {
            const std::string line = ini.GetString("TAPBRIDGE_NAME", std::to_string(m), "unnamed", kValueChars);
            const auto parts = Tokens(line);
            apps_[m].name = parts.size() > 0 ? plat::Trim(parts[0]) : std::string();
            apps_[m].second = parts.size() > 1 ? plat::Trim(parts[1]) : std::string();
        }
    }
    return ReadResult::Ok;
}

const TapbridgeId* AdapterTable::Application(uint16_t product, uint16_t vendor) const {
    for (const TapbridgeId& e : apps_)
        if (e.Is(product, vendor)) return &e;
    return nullptr;
}

const TapbridgeId* AdapterTable::Bootloader(uint16_t product, uint16_t vendor) const {
    for (const TapbridgeId& e : boot_)
        if (e.Is(product, vendor)) return &e;
    return nullptr;
}

bool AdapterTable::AddDevice(uint16_t product, uint16_t vendor, int32_t kind, int32_t index) {
    if (index < 0 || size_t(index) >= models_.size()) return false;
    TapbridgeId e;
    e.product = product;
    e.vendor = vendor;
    e.kind = kind;
    e.index = index;
    apps_.push_back(e);
    return true;
}

bool AdapterTable::SetAPID(uint16_t product, uint16_t vendor) {
    if (!Application(product, vendor)) return false;
    selectedProduct_ = product;
    selectedVendor_ = vendor;
    return true;
}

bool AdapterTable::SetBLID(uint16_t product, uint16_t vendor, int32_t index) {
    if (index < 0 || size_t(index) >= boot_.size()) return false;
    boot_[size_t(index)].product = product;
    boot_[size_t(index)].vendor = vendor;
    return true;
}

int32_t AdapterTable::TapbridgeIndex(uint16_t product, uint16_t vendor) const {
    const TapbridgeId* e = Application(product, vendor);
    return e ? e->index : -1;
}

int32_t AdapterTable::TapbridgeTypeEx(uint16_t product, uint16_t vendor) const {
    if (product == 0 || vendor == 0) {
        product = selectedProduct_;
        vendor = selectedVendor_;
    }
    const TapbridgeId* e = Application(product, vendor);
    return e ? e->kind : -1;
}

} // namespace probeflash
