// Small services of the programmer's user interface: the CRC-16 routine, the colour scheme of its
// list and grid controls, the message box with translated button captions and two path builders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/crc16.h"

namespace burnstation {

class CProgrammerApp;

// The suite's CRC-16 (platform/crc16.h), from the caller's start value.
using plat::Crc16;

// The hex-digit edit of the programmer's dialogs: whether a typed character goes into a text of
// `length` characters. Backspace always does; any other only while the text is shorter than
// maxChars (-1: no limit), and with hexOnly only a hexadecimal digit or Ctrl+V (22).
bool HexValueAccepts(int length, int maxChars, bool hexOnly, char32_t ch);

// Colour scheme entries 0-26 (0x00BBGGRR); an index above 26 gives 0x008000. Entries 0-5 and 26
// are the desktop's colours, given here as the classic desktop's values.
uint32_t GetSchemeColor(int index);
// The entry's name ("DEF_BACKGROUND", "BLACK", ...); "" for 25, 26 and beyond.
const char* GetSchemeColorName(int index);

// Button captions of a message box, by the message box answers (Yes 6, No 7, Cancel 2, OK 1).
struct ButtonCaptions {
    std::string yes, no, cancel, ok;
};
// The captions in force for boxes shown on the calling thread, while a HookedMessageBox is open
// there; null otherwise. The programmer's box dialog reads them.
const ButtonCaptions* ActiveButtonCaptions();
// Shows a message box whose Yes, No, Cancel and OK buttons carry the translations of "S_YES",
// "S_NO", "S_CANCEL" and "S_OK"; returns the button pressed.
int HookedMessageBox(const CProgrammerApp& app, const std::string& text, const std::string& caption,
                     uint32_t type);

// The option table viewer in a folder the user chose: <folder>/BIN/fusesheet.exe, or
// <folder>/fusesheet.exe when the folder is itself a BIN folder (letter case aside, the program
// also without ".exe"); "" when it is not there.
std::string FindViewerInFolder(const std::string& folder);
// The OK of the viewer location dialog: remembers the viewer under Config.ini [FUSESHEET_EXE]
// Path and starts it on the current programming file; when it is not there, empties that key and
// says "Can not find fusesheet.exe.". True when the viewer was started.
bool AcceptViewerFolder(CProgrammerApp& app, const std::string& folder);

// The programmer's folder + "/WriterFW/" + name + ".HEX".
std::string GetWriterFirmwarePath(const std::string& programFolder, const std::string& name);
// The user's documents folder ($XDG_DOCUMENTS_DIR, else ~/Documents when it exists); "" when none.
std::string GetDocumentsFolder();

} // namespace burnstation
