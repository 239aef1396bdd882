// The library manager's texts by string id, in three languages. The error texts keep their
// "Error(Unnnn) : " frame in every language: the exit code is read from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace archivist {

enum : uint32_t {
    kStrAboutItem = 101,
    kMsgNoLibraryName = 102,     // U0001
    kMsgUnsupported = 103,       // U0035, the token
    kMsgMissingObjPath = 104,    // U0036
    kMsgOpenLibrary = 105,       // U0005
    kMsgCreateLibrary = 106,     // U0006
    kMsgCreateTmp = 107,         // U0007
    kMsgBadLibrary = 108,        // U0008
    kMsgOpenObject = 109,        // U0011
    kMsgDeleteFails = 110,       // U0012
    kMsgSameModule = 111,        // U0014, the module name
    kMsgNoModule = 112,          // U0015
    kMsgNoMemory = 113,          // U0016
    kMsgBadObject = 114,         // U0017
    kMsgCloseFile = 115,         // U0020
    kMsgChecksum = 116,          // U0021
    kMsgOutRecord = 117,         // U0022
    kMsgOutChecksum = 118,       // U0023
    kMsgAccessFile = 119,        // U0024
    kMsgTruncateTmp = 120,       // U0025
    kMsgPublicInModule = 121,    // U0026, the public and the module
    kMsgCreateObject = 122,      // U0027
    kMsgSeek = 123,              // U0028, the offset
    kMsgLibHeader = 124,         // U0029
    kMsgLibTables = 125,         // U0030
    kMsgLastData = 126,          // U0031
    kMsgCopyLibrary = 127,       // U0032
    kMsgMissingObjName = 128,    // U0037
    kStrLoadAccelerator = 129,
    kStrOpenTitle = 130,
    kStrExistsInDirectory = 131,  // the dialog's box, the module name
    kStrNewTitle = 132,
    kMsgMissingOutput = 133,     // U0033
    kMsgMissingO = 134,          // U0034
    kMsgPathCount = 135,         // U0038
    kMsgDestinationExists = 136, // U0039, the path
    kMsgReportIsInput = 137,     // U0040, the report file named as a library or an object
    kMsgLibraryIsObject = 138,   // U0041, a library named as an object file
};

const plat::StringTable& Strings();

// The exit code a text sets: the four digits after "Error(U" or "Error[U" read as a hexadecimal
// number (U0035 gives 53); 0 for any other text.
int MessageCode(std::string_view text);
// The code of a message of the table (from its English text).
int MessageCode(uint32_t id);

// The code that "reading past the end of a file" ends the program with.
inline constexpr int kExitReadPastEnd = 4096;

// The process status for an exit code: 0 stays 0, any other code is held to 1..255.
int ProcessExitCode(int code);

} // namespace archivist
