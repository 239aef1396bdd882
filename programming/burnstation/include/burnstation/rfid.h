// RFID ICs without their window: the definitions of the RFID folder's encoded configuration files
// and identification codes, the data image the writer stores (the fields packed most significant
// bit first into 64-bit words with a per-IC checksum, every byte's nibbles exchanged) and its
// reading back, and the RFID option files (.rop).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/ini.h"

namespace burnstation {

struct RfidOptionDef {
    std::string key;
    std::string label;
    int kind = 0;  // 0 a list of choices ("OPT_SEL"), 1 a typed hexadecimal value ("TYPE_IN")
    uint32_t width = 0;  // bits; for a list the number of choices, used as the width all the same
    std::vector<std::pair<uint64_t, std::string>> choices;
    uint64_t value = 0;
    uint32_t editable = 0;  // 0: the value comes from the identification-code file
};

struct RfidChipDef {
    std::string name;
    std::map<std::string, RfidOptionDef> options;  // by key
    uint32_t checksumWidth = 0;
    const RfidOptionDef* Find(const std::string& key) const;
};

// The five keys, in the order of the window's list; the first four are packed in this order.
inline constexpr const char* kRfidKeys[5] = {"AgentID", "CustomerID", "CategoryID", "ProductID", "Modal"};

// One decoded configuration file; false when an option's kind is neither list nor typed value.
bool ParseRfidChipDef(const plat::IniFile& file, RfidChipDef* chip);

// The RFID folder's definitions: every "*.CFG" (the first of a name kept) and the identification
// codes of "IDCodeFile.idc". 0, or the id of the message that tells why not: 57 no .CFG file, 59 a
// file that cannot be decoded, names an IC `known` does not know or has a bad option, 58 no
// IDCodeFile.idc, 61 one that cannot be decoded or lacks or adds a value.
int LoadRfidFolder(const std::string& folder, const std::function<bool(const std::string&)>& known,
                   std::map<std::string, RfidChipDef>* chips);
// The identification codes of one IC from the decoded IDCodeFile.idc; false when a value is
// missing where the IC needs one or present where the user sets it.
bool ApplyRfidIdCodes(const plat::IniFile& codes, RfidChipDef* chip);

// The IC's checksum of its packed fields (values and widths in packing order): a CRC-16 of the
// fields' bits or a byte sum, by IC; all ones when the IC's rule needs another number of fields;
// 0 for an IC without a rule.
uint64_t RfidChecksum(const std::string& name, const std::vector<std::pair<uint64_t, uint32_t>>& fields);
// The data image: the fields, the checksum field, nibbles exchanged, then Modal's low byte.
std::vector<uint8_t> PackRfidImage(const RfidChipDef& chip);
// The image read back into the editable fields' values (and Modal from the byte after the
// packed ones); false when the image is shorter than the fields need.
bool UnpackRfidImage(const std::vector<uint8_t>& image, RfidChipDef* chip);

// The .rop file: head (the software name), the IC name, the count mode, the editable values.
std::vector<uint8_t> BuildRopFile(const std::string& softwareName, const RfidChipDef& chip, uint8_t countMode);
// Reads a .rop file into the chips' definitions: the IC it names becomes `*current`, its editable
// values and the count mode are set. False (string 18) when no value was set.
bool ReadRopFile(const std::vector<uint8_t>& bytes, std::map<std::string, RfidChipDef>* chips, std::string* current,
                 uint8_t* countMode);

}  // namespace burnstation
