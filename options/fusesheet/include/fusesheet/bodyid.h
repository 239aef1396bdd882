// The option table viewer's identification of a program file's chip body: the body list (the
// newest encoded driver file "DriverMCU_<major>_<minor>.DRV" of a folder, else its plain
// "PROGSPEC.ini") read once into a table of names and their two ids, the program-file kinds told by
// extension, and the body name found from the two ids of a file's head record.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "chipdata/drvtext.h"

namespace fusesheet {

// The viewer's message codes (its string table); MessageText gives the English text.
enum MessageCode : int {
    kMsgNoBodyList = 129,
    kMsgDecodeDrv = 130,
    kMsgParseHead = 132,
    kMsgOpenFile = 133,
    kMsgUnknownType = 134,
    kMsgEmptyFile = 135,
    kMsgChecksum = 136,
    kMsgNoChipDb = 138,
    kMsgLoadDigest = 140,
    kMsgDigestEntry = 141,
    kMsgNoPrinter = 143,
};
const char* MessageText(int code);

// Program-file kinds by extension: OTP 1, MTP and BTP 2, PND 3, COD 6; 0 for anything else.
inline constexpr int kKindCod = 6;
int GetProgramFileKind(std::string_view path);

// The driver files' number and item rules.
using chipdata::CutFirstToken;
using chipdata::ParseIniNumber;

// The driver file with the highest version among the folder's "DriverMCU_<major>_<minor>.DRV"
// (names compared without regard to case); "" when there is none above 0.0.
std::string FindNewestDriverFile(const std::string& folder);

struct BodyIds {
    uint16_t first = 0, second = 0;
};

struct HeadIdentity {
    uint16_t first = 0, second = 0, third = 0;
};

class BodyLookup {
public:
    // Fills the table from the body list of the viewer's folder. False with the message code set.
    bool LoadBodyTable(const std::string& folder);
    // One "body<n>" value: name, not used, first id, second id; a name seen before is kept as it was.
    void ParseBodyLine(std::string_view line);
    // The first body (in name order) with both ids; false and code 130 when none has them.
    bool FindBodyName(uint16_t first, uint16_t second, std::string* name);
    // The identity in a head record's payload; false and code 132 when it holds no entries at all.
    bool ReadHeadIdentity(std::string_view payload, HeadIdentity* out);
    // The body name of a program file's bytes, from its first head record. A file that ends before
    // one fails without a code of its own.
    bool ReadBodyName(std::string_view file, std::string* name);

    // The code of the last failure; nothing clears it.
    int messageCode() const { return messageCode_; }
    const std::map<std::string, BodyIds>& table() const { return table_; }

private:
    bool Fail(int code) {
        messageCode_ = code;
        return false;
    }

    std::map<std::string, BodyIds> table_;
    int messageCode_ = 0;
};

} // namespace fusesheet
