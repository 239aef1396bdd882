// The intermediate operators that trees, dags and the instruction grammar share. An operator code
// packs the generic operation (bits 4 to 9), the type code of the value (bits 0 to 3) and, in dag
// nodes and grammar terminals, the size of the value in bytes (bits 10 to 15). Trees carry codes
// without size.
#pragma once

#include <cstdint>
#include <string>

namespace kcc {

// Type codes.
inline constexpr int kTcNone = 0;
inline constexpr int kTcF = 1;   // floating point
inline constexpr int kTcD = 2;   // reserved letters: no operator uses D, C or S
inline constexpr int kTcC = 3;
inline constexpr int kTcS = 4;
inline constexpr int kTcI = 5;   // signed integer
inline constexpr int kTcT = 6;   // the one-bit type
inline constexpr int kTcU = 7;   // unsigned integer
inline constexpr int kTcP = 8;   // pointer
inline constexpr int kTcV = 9;   // void
inline constexpr int kTcB = 10;  // block: structure, union or array value

// Generic operations (number times 16).
inline constexpr int kCNST = 0x10;
inline constexpr int kARG = 0x20;
inline constexpr int kASGN = 0x30;
inline constexpr int kINDIR = 0x40;
inline constexpr int kADDRM = 0x50;
inline constexpr int kCVD = 0x60;
inline constexpr int kCVF = 0x70;
inline constexpr int kCVI = 0x80;
inline constexpr int kCVP = 0x90;
inline constexpr int kVREGC = 0xA0;
inline constexpr int kCVU = 0xB0;
inline constexpr int kNEG = 0xC0;
inline constexpr int kCALL = 0xD0;
inline constexpr int kLOAD = 0xE0;
inline constexpr int kRET = 0xF0;
inline constexpr int kADDRG = 0x100;
inline constexpr int kADDRF = 0x110;
inline constexpr int kADDRL = 0x120;
inline constexpr int kADD = 0x130;
inline constexpr int kSUB = 0x140;
inline constexpr int kLSH = 0x150;
inline constexpr int kMOD = 0x160;
inline constexpr int kRSH = 0x170;
inline constexpr int kBAND = 0x180;
inline constexpr int kBCOM = 0x190;
inline constexpr int kBOR = 0x1A0;
inline constexpr int kBXOR = 0x1B0;
inline constexpr int kDIV = 0x1C0;
inline constexpr int kMUL = 0x1D0;
inline constexpr int kEQ = 0x1E0;
inline constexpr int kGE = 0x1F0;
inline constexpr int kGT = 0x200;
inline constexpr int kLE = 0x210;
inline constexpr int kLT = 0x220;
inline constexpr int kNE = 0x230;
inline constexpr int kJUMP = 0x240;
inline constexpr int kLABEL = 0x250;
inline constexpr int kAND = 0x260;
inline constexpr int kNOT = 0x270;
inline constexpr int kOR = 0x280;
inline constexpr int kCOND = 0x290;
inline constexpr int kRIGHT = 0x2A0;
inline constexpr int kFIELD = 0x2B0;
inline constexpr int kVREG = 0x2C0;
inline constexpr int kINC = 0x2D0;
inline constexpr int kDEC = 0x2E0;
inline constexpr int kVREGM = 0x2F0;
inline constexpr int kADDRX = 0x300;
inline constexpr int kIOCALL = 0x310;
inline constexpr int kIOARG = 0x320;
inline constexpr int kADDRC = 0x330;
inline constexpr int kADDRZ = 0x340;
inline constexpr int kCVT = 0x350;
inline constexpr int kSCALL = 0x360;
inline constexpr int kSARG = 0x370;
inline constexpr int kDCALL = 0x380;
inline constexpr int kDARG = 0x390;
inline constexpr int kADDRS = 0x3A0;

inline constexpr int kGenericOps = 58;

inline constexpr int OpGeneric(int op) { return op & 0x3F0; }
inline constexpr int OpTypeCode(int op) { return op & 0xF; }
inline constexpr int OpSize(int op) { return (op >> 10) & 0x3F; }
inline constexpr int OpWithoutSize(int op) { return op & 0x3FF; }
inline constexpr int MakeOp(int generic, int typeCode, int size = 0) { return generic + typeCode + 1024 * size; }

// The generic name of an operation by its number 1..58 ("" for 0 and out of range), the letter
// of a type code ("0" for none, "11".."15" for the unused codes).
const char* GenericName(int number);
const char* TypeLetter(int typeCode);
// "ASGNU2", "CNSTI1", "ADDRGP2", "ARGB", "CALLV", "VREGP": exactly the grammar's terminals.
std::string OpName(int op);

} // namespace kcc
