// What an image hands a host's device programmer beside its areas: the connector lists of the
// programmer model, the model's default connector, and the writer data record of texts and values
// filled from the body.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "progimage/body.h"

namespace progimage {

// Programmer kinds with a parameter class.
enum WriterKind : int { kInkpressPro = 2, kInkpressPro2 = 3, kGangpress8 = 5, kGangpress00 = 6, kTapbridgePro2 = 9 };
bool HasParamClass(int kind);

// The model's first connector list (the LDO table on a body with LDO trim) and second one (the
// slave IC's; none without one).
const PinTable* ConnectorList(int kind, const BodyRecord& body);
const PinTable* SecondConnectorList(int kind, const BodyRecord& body);
// The connector a model takes when the host names none.
std::string DefaultConnector(int kind, const PinTable& list);

struct WriterData {
    std::string firstNumbers, secondNumbers, supplyVoltage, programmingVoltage, partialLock, connectors;
    int32_t firstBlockPresent = 0, firstBlockSize = 0, slavePresent = 0, slaveFlag = 0;
    std::string secondConnectors;
    uint8_t slaveOperation = 0;
    int32_t featureBit7 = 0, class11 = 0, featureBit6 = 0;
    uint16_t pageSize = 0;
    uint8_t subFamily = 0;
    int32_t dataAtSpecialAddress = 0, featureBit6Again = 0;
    uint8_t chipKind = 0;
    int32_t timeTableSwitch = 0, supportedWriters = 0;
};

// The parameter block of one programmer model: its switches, connector names, programming values
// and mode, read and written item by item (an item moves as many bytes as its size, from the start
// of its little-endian field).
struct WriterParams {
    int kind = 0;
    std::array<int32_t, 4> settings{};
    std::array<int32_t, 5> gangSwitches{};
    uint8_t blockKind = 0, item1 = 0, item29 = 0;
    std::array<int32_t, 7> items2to8{};
    std::string connector, secondName;  // items 26 (1000 characters) and 27 (15)
    std::array<int32_t, 17> items9to25{};
    int32_t mode = 0, item35 = 0, item39 = 0;
    std::vector<uint8_t> modeData;

    explicit WriterParams(int k = 0);
    bool IsGang() const { return kind == kGangpress8 || kind == kGangpress00; }
    // The size copied; 0 for an item the model has no place for.
    size_t GetItem(int id, void* out, size_t size) const;
    size_t SetItem(int id, const void* in, size_t size);
    // Switches, programming values and the default connector from the body; the writer data's two
    // connector lists with them.
    void FillFromBody(const BodyObject& body, WriterData& writer);
};

// The pages a first block takes out of the partial-lock ranges: those of the entries of the
// option ignore list's last word and bit; 0 without a first block.
uint32_t PartialLockBase(const BodyRecord& body, size_t firstBlock);

// The record for a body and the writer kind of the image; `firstBlock` is the first block's size
// (0 without one).
WriterData FillWriterData(const BodyObject& body, int kind, size_t firstBlock, bool hasClass11);

}  // namespace progimage
