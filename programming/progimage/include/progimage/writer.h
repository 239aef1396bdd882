// What an image hands a host's device programmer beside its areas: the connector lists of the
// programmer model, the model's default connector, and the writer data record of texts and values
// filled from the body.
#pragma once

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

// The record for a body and the writer kind of the image; `firstBlock` is the first block's size
// (0 without one).
WriterData FillWriterData(const BodyObject& body, int kind, size_t firstBlock, bool hasClass11);

}  // namespace progimage
