// The state the programmer shares between its host, the programmer application and the operation
// sequencer: one ProgrammerStateBlock that the host owns and hands to both, and the programming
// context of the application's windows, which holds the block.
//
// The fields are native (real pointers, no packing); nothing relies on the block's size in bytes.
// Every buffer a field points to is allocated and freed by the programmer application; the
// sequencer only reads or fills it.
#pragma once

#include <cstdint>

#include "programming/icrecord.h"

namespace programming {

// A buffer and its byte count.
struct DataArea {
    uint8_t* data = nullptr;
    int32_t size = 0;
    bool present() const { return data && size > 0; }
};

struct ProgrammerStateBlock {
    // Set by the host.
    int32_t stepTexts = 0;   // non-zero: every transfer step shows its own text; 0: one summary
    int32_t runMode = 0;     // 0 window, 1 window during a remote command, 2 command line, 3 window command
    int32_t showStatus = 0;  // non-zero: texts, progress and errors are reported
    // Written by the sequencer from what the writer reports.
    uint8_t writerState = 0;  // operation 19: 0 answered, 1 no answer, 3 hardware fault
    uint16_t deviceType = 0;  // operation 10
    int32_t firmwareVersion = 0;
    int32_t writerPurpose = 0;
    int32_t writerModel = 0;  // set by the application; 5 chooses the text "Complete"
    // The current chip's record: its name text from byte 0 ("VOICE" marks a voice chip), its
    // smart-programming mode at byte 16; null when no chip is selected.
    const uint8_t* icRecord = nullptr;
    int32_t codeSize = 0;
    int32_t optionSize = 0;
    int32_t dataSize = 0;
    int32_t voiceSize = 0;  // also the flash data of transfer kind 3
    uint8_t* codeBuffer = nullptr;
    uint8_t* optionBuffer = nullptr;
    uint8_t* dataBuffer = nullptr;
    uint8_t* voiceBuffer = nullptr;
    uint8_t* secondOptionBuffer = nullptr;
    DataArea programData;     // the download image: kinds 0, 1, 17, 24, 25, WriteIC
    DataArea partialLockMap;  // kind 2
    DataArea statisticData;   // kind 7
    DataArea autoCommand;     // kinds 5, 29
    DataArea deviceDescription;  // kinds 4, 26
    DataArea fileInformation;    // kind 8
    DataArea rcCalibration;      // kinds 16, 27
    DataArea temperatureCalibration;  // kind 40
    DataArea userData;           // kind 6
    DataArea currentUserData;    // kind 12
    DataArea generalBuffer;      // kinds 21, 23, 28, 32, 33; firmware pages
    DataArea smartAdapterData;   // kind 14
    DataArea writerInformation;  // kind 15
    uint8_t writerType = 0;    // operations 16, 17; 1 marks the SC variant
    uint8_t versionByte5 = 0;  // operations 16, 17
    const uint8_t* ldoCalibration = nullptr;  // kind 35; its first byte is its length
    uint8_t minimumVersion = 0;  // operation 17

    // The flash data of kind 3 and area-3 progress.
    DataArea flashData() const { return {voiceBuffer, voiceSize}; }
    // A chip reset: every pointer and count cleared, the fields that outlive a chip kept.
    void ResetChip() {
        ProgrammerStateBlock kept;
        kept.stepTexts = stepTexts;
        kept.runMode = runMode;
        kept.showStatus = showStatus;
        kept.firmwareVersion = firmwareVersion;
        kept.writerPurpose = writerPurpose;
        kept.writerModel = writerModel;
        kept.minimumVersion = minimumVersion;
        *this = kept;
    }
    void Clear() { *this = ProgrammerStateBlock{}; }
};

// The record the programmer application's windows share for one programming session; every field
// is zero when it is made. It owns the operation block and the user-data section: whoever stores
// a new one frees the one before.
struct ProgrammingContext {
    ProgrammingContext() = default;
    ~ProgrammingContext() {
        SetOperationBlock(nullptr, 0);
        SetUserDataSection(nullptr, 0);
    }
    ProgrammingContext(const ProgrammingContext&) = delete;
    ProgrammingContext& operator=(const ProgrammingContext&) = delete;

    ProgrammerStateBlock* block = nullptr;  // the host's state block
    int32_t runMode = 0;         // 2 command line, 3 window command, else the interactive window
    int32_t nextValuesFlag = 0;  // 0 while the next user-specified values are read from the writer
    uint32_t firmwareVersion = 0;
    int32_t writerType = 0;      // 0 basic, 1 and 3 with an LCD, 5 the newer writer
    const IcInfoRecord* icRecord = nullptr;
    uint32_t programImageSize = 0;
    uint16_t* programImage = nullptr;
    uint8_t* operationBlock = nullptr;
    int32_t operationBlockSize = 0;
    int32_t writerFeatureA = 0;  // bit 5 of the operation block's option byte
    int32_t writerFeatureC = 0;  // bit 7
    uint8_t* userDataSection = nullptr;
    int32_t userDataSectionSize = 0;
    uint8_t* nextValues = nullptr;  // 13 bytes
    int32_t nextValuesSize = 0;
    int32_t writerFeatureB = 0;  // bit 6
    // The images the settings dialogs read.
    uint16_t* optionWords = nullptr;
    uint8_t* optionBytes = nullptr;
    int32_t optionBytesSize = 0;
    uint8_t* dataImage = nullptr;
    int32_t dataImageSize = 0;
    uint8_t* voiceImage = nullptr;
    int32_t voiceImageSize = 0;
    uint8_t* uploadArea = nullptr;  // filled with 0xFF before a locked-chip read
    int32_t uploadAreaSize = 0;

    // Stores a new operation block (taking it, allocated with new[]) and frees the one before.
    void SetOperationBlock(uint8_t* data, int32_t size) {
        delete[] operationBlock;
        operationBlock = data;
        operationBlockSize = data ? size : 0;
    }
    void SetUserDataSection(uint8_t* data, int32_t size) {
        delete[] userDataSection;
        userDataSection = data;
        userDataSectionSize = data ? size : 0;
    }
};

} // namespace programming
