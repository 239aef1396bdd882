// The rules the programmer applies to a chip's body, a writer's answers and the option words:
// the option buffer's size, the writer model and its firmware files, the LCD data's versions, the
// builder's property flag and voltages, and where the identification and verify codes go.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drvtable/drvtable.h"

namespace burnstation {

// What a chip's body gives its load: the option buffer's size (a count of 16 words or fewer takes
// 64 bytes, except for body classes 15-18), whether the second identification word marks a
// system-in-package (bits 14 and 15 both set), and the RC-trim state (2 after time table 879).
uint32_t OptionBufferSize(const drvtable::DriverBody& body);
bool IsSipChip(const drvtable::DriverBody& body);
int32_t RcTrimStateOf(const drvtable::DriverBody& body);
// The writer model a connect answer names, corrected by the firmware word: the base model below
// 0A00H is too old (8) and from 9000H on another one (2); the Plus model from C000H is not taken
// (8); the Pro model is 8 with the firmware table's code of its prefix between 200H and BFFFH,
// and the module model stays 5 only with the table's code of its own, between 1 and CFFFH.
int ClassifyWriter(int model, int32_t firmware);

// The newest of the files named prefix + hexadecimal version + anything ("InkpressPro_0136_03.HEX"
// is 0136H), ending in `extension` (any case) when one is given: the highest version, and
// for the Pro firmware prefix "InkpressPro_" by the rule of its low 12 bits (a version from A000H
// on never replaces by those bits alone; with equal low 12 bits a plain version replaces one with
// a high part, and of two with high parts the higher wins). Empty name when none fits.
struct FirmwareFile {
    std::string name;
    uint32_t version = 0;
};
FirmwareFile NewestFirmwareFile(const std::vector<std::string>& names, const std::string& prefix,
                                const std::string& extension = {});
// The LCD flash data's version: the word at offset 5 when the last word completes the 16-bit sum
// of the bytes before it to zero, else 0.
uint16_t LcdFlashVersion(const std::string& bytes);
// The writer's LCD data (data kind 33): the length its header gives (the Plus model, 1: "Z" and
// the length at byte 1; the others the length at byte 0; 0 for none), and the version of the
// whole block when it is that long and its last word completes its 16-bit sum (the Plus model's
// word at byte 5, the others' 24 bits at byte 2).
uint32_t WriterLcdLength(int model, std::span<const uint8_t> header);
std::optional<uint32_t> WriterLcdVersion(int model, std::span<const uint8_t> block);

// Security Mode's file code and password as the writer takes them: each two characters one
// little-endian 16-bit word (a missing second character 0), the word replaced by its negation
// minus the addend the writer firmware shares.
std::vector<uint8_t> SecurityWords(std::string_view characters, uint16_t addend);
constexpr uint16_t kSecurityWordAddend = 0x5AA5;

// The builder's "BodyPropertyFlag" with bits 4 and 5 replaced by 3 minus the buzzer setting.
int32_t BodyPropertyFlagValue(int32_t value, int32_t buzzer);
// A body's voltage code (1-15) as volts in the high byte and tenths in the low byte; a code of 0
// gives a value above 7.0 V, which is never written.
uint16_t VoltageCodeValue(uint32_t code);

// Writes (value >> shift), cut to `width` bits, into bits firstBit.. of option word `word`; the
// other bits stay. Nothing without an option image or for a word beyond it.
void SetOptionBits(uint8_t* option, uint32_t optionBytes, int word, int firstBit, int width, uint32_t value,
                   int shift);
// The identification code's characters (at most 3) in the option words at the places of the
// body's group: group A and class 29 in words 59-60, group B in words 9-11, class 21 and group C
// nowhere, the others as one bit stream of 6 bits in each of words 26-29 (bits 13 down to 8).
// Only an option image long enough for those words takes it.
void WriteIdentificationCode(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& body,
                             const std::string& code);
// The checksum scope (1 code, 2 code and option, 3 all) and the verify code V and second code S in
// the option words of the body's group: the general places spread V over words 20-23 and S over
// words 23-25 (bits 8-13 of each), group B keeps scope, V and S in words 8 and 12-15, class 21
// only V in words 27-28, group A and class 29 in words 56-58 (V's top two bits in word 59 bits
// 14-15 when the ROM word is 14 bits wide); group C has no places for them.
void WriteVerifyCode(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& body, int scope,
                     uint16_t verify, uint16_t second);
// Whether the option image has the code places of the body's group: the general places lie in
// words 20-29, which a shorter image (64 words or fewer) keeps for the chip's own options.
bool ProtectionCodesFit(const drvtable::DriverBody& body, uint32_t optionBytes);
// What a protected set-up writes into the option words.
struct ProtectionCodes {
    bool idEnabled = false;
    std::string idCode;
    int scope = 0;
    uint16_t verify = 0, second = 0;
    bool applyId = false, applyVerify = false, applySecond = false;
};
// The identification code (or, disabled, its fields cleared), the enabled flag and the scope, then
// the second and the verify code when asked for. An enabled code longer than 3 characters is
// cleared and nothing is written: false (the caller shows "Error Identification Code!").
bool WriteProtectionCodes(uint8_t* option, uint32_t optionBytes, const drvtable::DriverBody& body,
                          ProtectionCodes& codes);
// The default code of a writer: the three hexadecimal digits of its firmware word's low 12 bits,
// each as a character 0-15.
std::string FirmwareIdentificationCode(int32_t firmware);

// The package a programming file's name names: upper-cased, the text after "PACKAGE" up to the
// last ".", trimmed; empty when either is missing.
std::string PackageFromFileName(const std::string& name);

}  // namespace burnstation
