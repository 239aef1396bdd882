// The adapter table of probeflash: the adapter models of Tapbridge.ini with the ids under which each
// enumerates in its bootloader and while it runs its application firmware, and the selected adapter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {
class IniFile;
}

namespace probeflash {

// The adapter kinds that name a model; 5 is accepted but names none, above 5 is refused.
inline constexpr const char* kKindNames[] = {"TYPE_8BIT", "TYPE_32BIT", "TYPE_NEW_32BIT", "TYPE_Ver_3_0",
                                             "TYPE_TAPBRIDGE8_ISOL"};
inline constexpr int32_t kLastKind = 5;

struct TapbridgeId {
    int32_t kind = 0;
    int32_t index = 0;  // position of the model's key in TAPBRIDGE_TYPE
    uint16_t product = 0;
    uint16_t vendor = 0;
    std::string name;
    std::string second;  // the name line's text after its first comma
    bool Is(uint16_t p, uint16_t v) const { return product == p && vendor == v; }
};

class AdapterTable {
public:
    enum class ReadResult { Ok, BadKind };
    // Fills the table from the file's sections; BadKind when a model's kind is above 5 (the
    // table is then incomplete and must not be used).
    ReadResult Read(const plat::IniFile& ini);

    size_t Models() const { return models_.size(); }
    const std::vector<TapbridgeId>& Bootloaders() const { return boot_; }
    const std::vector<TapbridgeId>& Applications() const { return apps_; }
    uint16_t SelectedProduct() const { return selectedProduct_; }
    uint16_t SelectedVendor() const { return selectedVendor_; }

    // The first application (bootloader) entry with these ids, or nullptr.
    const TapbridgeId* Application(uint16_t product, uint16_t vendor) const;
    const TapbridgeId* Bootloader(uint16_t product, uint16_t vendor) const;

    bool AddDevice(uint16_t product, uint16_t vendor, int32_t kind, int32_t index);
    bool SetAPID(uint16_t product, uint16_t vendor);
    bool SetBLID(uint16_t product, uint16_t vendor, int32_t index);
    int32_t TapbridgeIndex(uint16_t product, uint16_t vendor) const;
    // Either id 0: the selected adapter's kind.
    int32_t TapbridgeTypeEx(uint16_t product, uint16_t vendor) const;

private:
    std::vector<std::string> models_;
    std::vector<TapbridgeId> boot_, apps_;
    uint16_t selectedProduct_ = 0, selectedVendor_ = 0;
};

// A hexadecimal id token as an unsigned base-16 reading (an optional "0x", up to the first other
// character), cut to 16 bits.
uint16_t HexId(std::string_view token);
// The tokens of a comma-separated value; empty tokens are skipped.
std::vector<std::string_view> Tokens(std::string_view value);

} // namespace probeflash
