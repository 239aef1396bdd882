/*
 * Holds the program's built-in message texts and turns an id into text for the user. A lookup asks
 * the loaded language module first and falls back to the constant table here, so a module may
 * translate some ids and leave out the rest. Formatting builds on that lookup and then fills in
 * the arguments, which means a translated text gets the same arguments in the same order as the
 * built-in one. A small helper cuts the second line out of the multi-field rows.
 */
#include "shellapp/idestrings.h"

#include "shellapp/language.h"

#include <vector>

#include "platform/module.h"

namespace shellapp {
namespace {

// Each row pairs an id, named or plain, with its fallback text. Inserts such as %1!s! are
// numbered, so a translation may reorder them, but each number must still match the argument the
// caller passes in that place. For "Check firmware file %1!s!, ID=%2!X!h" the second argument must
// be a number: 26 reads "ID=1Ah". Rows with %s or %d, such as "Ln %d, Col %d", follow printf style
// instead and do not fit the numbered scheme. File filters are label and pattern pairs split by
// '|', and a double '|' closes the list.
constexpr plat::StringRow kRows[] = {
    {IDS_APP_TITLE, "Benchline"},
    {IDS_OPEN_TITLE, "Open"},
    {IDS_OLE_FAILED, "OLE Initialize Failed!"},
    {IDS_OUTPUT_FORMAT, "(--output/-o) format error"},
    {IDS_UNRECOGNIZED, "Unrecognized command '%1!s!'"},
    {IDS_MISS_PROJECT, "Miss project path"},
    {IDS_MISS_BUILD, "Miss build parameter"},
    {IDS_PROGRAM_FORMAT, "(--program/-p) format error"},
    {IDS_ACTIVE_FORMAT, "(--active/-a) format error"},
    {IDS_ACTIVE_MISSING, "(--active/-a)Miss project name"},
    {IDS_PINFORGE_FORMAT, "(-pinforge) format error"},
    {IDS_CANNOT_FIND, "Cannot find '%1!s!'"},
    {IDS_UNABLE_TO_EXECUTE, "Unable to execute '%1!s!'"},
    {IDS_UNABLE_TO_OPEN, "Unable to open '%1!s!'"},
    {IDS_SET_ENV_FAILED, "Failed to set environment variable."},
    {IDS_FILE_NOT_FOUND, "%1!s!%nCannot open the file.%nFile not found."},
    {IDS_CREATE_ENV_FAILED, "Create environment variable '%1!s!' is failed!"},
    {IDS_UNABLE_TO_LOAD, "Unable to load '%1!s!'"},
    {IDS_RECENT_PROJECT, "Recent Project"},
    {IDS_RECENT_BACKUP, "Recent backup file"},
    {IDS_RESTORE_FAILED, "Unable to restore the project"},
    {2, "Are you sure to delete %1!s! ?"},
    {9, "Error:MCU Mismatched!"},
    {IDS_PROJECT_FILTER, "Project File (*.pjtx)|*.pjtx|V7.0 Project File (*.pjt)|*.pjt|V6 Project File (*.prj)|*.prj||"},
    {IDS_OPEN_PROJECT_TITLE, "Open project"},
    {IDS_SOURCES_FILTER,
     "Source Files (*.asm;*.as;*.c)|*.asm;*.as;*.c|Header Files (*.inc;*.h)|*.inc;*.h|Object Files (*.obj)|*.obj||"},
    {IDS_PROJECT_EDIT_TITLE, "Project Edit"},
    {IDS_SAVE_EEDATA, "Do you save EEDATA?"},
    {17, "Previous configuration option setting will be lost. Are you sure?"},
    {80, "Invalid configuration options in the software simulation"},
    {38105, "Build/ReBuild the project before printing the option."},
    {95, "Generating,please wait. . ."},
    {38108, "Downloading firmware..."},
    {38076, "ICE Child Board ID read=%1!x!h, Unable to download firmware!"},
    {38079, "Firmware download OK!"},
    {38107, "Check firmware file %1!s!, ID=%2!X!h"},
    {38119, "Loading Project..."},
    {IDS_UNABLE_TO_CREATE, "Unable to create '%1!s!'"},
    {IDS_UNABLE_TO_WRITE, "Unable to write '%1!s!'"},
    {187, "Debug function is disable, press Ctrl + Windows + Alt + F8 to enable."},
    {236, "%1!s! is no longer supported and %2!s! will be used by default."},
    {240, "Can not find the start project %1!s!'"},
    {241, "Unable to set the start project to '%1!s!'"},
    {38047, "Failed to load chip information!"},
    {38063, "Unable to get function '%1!s!' from '%2!s!'!"},
    {38064, "Unable to save the project."},
    {38070, "Unable to open project '%1!s!'!"},
    {38166, "Unable to backup the project"},
    {38168, "Backup the project to %1!s! is successful."},
    {38169, "Restore to %1!s! is successful."},
    {38170, "Warning! All files will be overwritten to old ones.\nProceed to restore the project ?"},
    {IDS_CRASH_QUESTION,
     "%1!s! has encountered a problem and needs to close.We are sorry for the inconvenience.\nWhether to "
     "generate an error report to help us solve this problem?\nThis report will be considered confidential."},
    {IDS_CRASH_WAIT, "Generating,please wait. . ."},
    {IDS_CRASH_DONE,
     "Already generate an error report:\n%1!s!\nPlease send this report to the %2!s! staff, in order to "
     "address this problem."},
    {IDS_BUILD_DATE, "2026/12/19"},
    {IDS_IDE_VERSION, "1.0.0"},
    {IDS_LATEST_VERSION, "You already have the latest version"},
    {IDS_CONNECT_SERVER_FAILED, "Failed to connect server"},
    {IDS_NEW_VERSION_FOUND,
     "New version(%1!s!)has been found, do you want to download? It will exit Benchline after download is complete."},
    {IDS_SAVE_UPDATE_PACK, "Do you want to save the Update Pack?"},
    {IDS_LINK_HERE, "here"},
    {IDS_MCU_UPDATE, "MCU Update"},
    {IDS_PRODUCT_NAME, "Benchline"},
    {IDS_SET_UPDATE_SETTINGS, "Set one of  \"Live Update Settings\" before execute \"Check Live Update\""},
    {IDS_SERVER_VERSION_FAILED, "Failed to get version from server (missing index.html)"},
    {IDS_STORE_PROJECT_FAILED,
     "Failed to store the project. Please store the project manually before executing update operation"},
    {IDS_DOWNLOAD_MISSING, "Failed to download the file, as it is not existed in the server"},
    {IDS_SAVE_LOCAL_FAILED, "Failed to save it as a local file"},
    {IDS_UNABLE_TO_OPEN_PDF, "Unable to open '%1!s!'.%nPlease install Acrobat Reader."},
    {IDS_WATCH, "Watch"},
    {IDS_FULL_SCREEN, "Full screen"},
    {IDS_EMULATION_RUNNING, "Emulation is still running. Exit anyway?"},
    {IDS_SAVE_PROJECT_FAILED, "Save the project is failed. Exit anyway?"},
    {IDS_EXEC_MODE_FAILED, "Internal Error: Unable to change execution mode"},
    {38099, "Warning: VROM size is changed. Execute VROM Editor to get a new VOC file."},
    {IDS_BUILD_NOT_SAVED, "Build has been canceled. '%1!s!' is not saved."},
    {IDS_BUILD_PROJECT_NOT_SAVED, "Build has been canceled. Failed to save the project."},
    {IDS_HIDE_DEBUG, "Hide debug information!"},
    {IDS_SHOW_DEBUG, "Show debug information!"},
    {IDS_SAVE_V6, "Save to &V6 Project (%s)"},
    {IDS_SAVE_V6_PLAIN, "Save to &V6 Project (.PRJ)"},
    {IDS_OPEN_FILTER,
     "Source file (*.asm;*.as;*.c)|*.asm;*.as;*.c|Include file (*.inc;*.h)|*.inc;*.h|Listing file (*.lst )|*.lst|"
     "Project listing file(*.list)|*.list|Map file (*.map)|*.map|Text file (*.txt)|*.txt|All Files (*.*)|*.*||"},
    {IDS_INSTALL_PINFORGE, "Please install pinforge first"},
    {IDS_PINFORGE_NO_GUID, "can not get GUID"},
    {IDS_NOT_COMPATIBLE_PINFORGE, "Current project is not compatible with Pinforge"},
    {IDS_RECREATE_CCF, "'%1!s!' does not exist.\nDo you want to recreate it?"},
    {IDS_SAVE_CHANGES, "Save changes to %1?"},
    {38072, "Internal error:MCU mismatch in mcuinfo.enc"},
    {IDS_FILE_TYPE_REGISTERED, "The project file type '.%1!s!' now opens with %2!s!."},
    {IDS_BACKSLASH_PROJECT,
     "'%1!s!' holds a backslash (\\) in its path, which project files and the tools read as a folder separator. "
     "Move the project into a folder whose name has none."},
    {38262, "EV Option"},
    // Indicators
    {37903, "Ln %d, Col %d"},
    {59162, "LPT1XXXXX"},
    {59160, "Emulation"},
    {IDS_SIMULATION, "Simulation"},
    {59155, "PC=XXXXH"},
    {59156, "PowerDown"},
    {59157, "EMU"},
    {IDS_SIM, "SIM"},
    {59159, "TRACE"},
    {59163, "Reset"},
    {59140, "OVR"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
    // Panes and bars
    {155, "Work Space"},
    {156, "Class View"},
    {196, "Releasing class view resource..."},
    {310, "Search"},
    {311, "Clear"},
    {312, "All types"},
    {313, "Class/Structure"},
    {314, "Function"},
    {315, "Variable"},
    {316, "Enumeration"},
    {317, "Macro definition"},
    {318, "Enter search content .."},
    {319, "Search function: F3 to find next, Shift+F3 to find previous"},
    {320, "No item containing '%1' was found"},
    {13, "Documents"},
    {IDS_TOOLS_GUIDES, "Tools User’s Guide"},
    {IDS_DEVICE_DOCUMENTS, "Device Data Documents"},
    {IDS_DOCUMENT_OPEN_ERROR, "'%1!s!' open error."},
    {157, "Output"},
    {8651, "Find in Files"},
    {136, "Program"},
    {127, "Register"},
    {149, "Stack"},
    {150, "Disassembly"},
    {151, "RAM"},
    {153, "ROM"},
    {143, "\nAuto\nAuto Doc\n\n\n\n"},
    {144, "\nLocal\nLocal Doc\n\n\n\n"},
    {141, "\nTrace\nTrace Doc\n\n\n\n"},
    {109, "Bookmarks"},
    {110, "Bookmarks"},
    {111, "File location"},
    {112, "Line number"},
    {124, "Standard"},
    {38015, "Build Bar"},
    {38016, "Debug"},
    {270, "Bookmark Bar"},
    {125, "Customize..."},
    {132, "&Windows..."},
    {IDS_IMPORT_FAILED, "Failed to import project"},
    {IDS_CLASSVIEW_DISABLED, "Go to the \"Options\" menu and click on \"Editor Settings\", then select the \"Editors\" page and "
                             "deselect the \"Disable Classview\" option"},
};

// Being constexpr, the table is ready before dynamic initialisation begins, so other static
// objects may ask for texts while they are being built. Some wording here matters to other code:
// GetEncSuffixText swaps each "enc" in row 38072 for the brand's suffix, so a new word containing
// those letters would be changed too.
constexpr plat::StringTable kTable(kRows);

} // namespace

// Gives the built-in rows alone. Texts taken from here do not follow the loaded language module;
// callers that want the translated text go through IdeString.
const plat::StringTable& IdeStrings() { return kTable; }

// The order of the two sources is what makes translation work: the module's answer wins, and the
// table serves the ids it does not know. With no module loaded, LanguageModuleString returns
// nullopt and the table answers at once.
std::string IdeString(uint32_t id) {
    // The test is whether the optional holds a value, not whether the text has characters. A
    // module that returns an empty string for an id therefore blanks that message, while one that
    // returns null lets the built-in text through.
    if (auto text = LanguageModuleString(id)) return *text;
    // Reached for an id the module lacks as well as when the built-in language is active, so a new
    // message needs its row in kRows even if the modules carry it.
    return kTable.Load(id);
}

// The id decides how the arguments are treated, before the text is looked up. A new message that
// reports a program or library missing has to be added to the condition below if it should show
// the mapped file name.
std::string IdeFormat(uint32_t id, std::initializer_list<plat::MsgArg> args) {
    // The messages about a program or library that is missing or fails name the file that was
    // looked for here, not the name the build and the settings write.
    if (id == IDS_CANNOT_FIND || id == IDS_UNABLE_TO_EXECUTE || id == IDS_UNABLE_TO_LOAD) {
        // The elements of an initializer_list are const and cannot be changed in place, so the
        // arguments are rebuilt in a vector.
        std::vector<plat::MsgArg> named;
        // One element goes in for each one read, in the same order, so %1 and %2 still meet their
        // own arguments. Text arguments are all mapped, whichever insert they belong to; numbers
        // pass through as they are.
        for (const plat::MsgArg& a : args) named.push_back(a.isText() ? plat::MsgArg(plat::HostFileName(a.text())) : a);
        return plat::FormatMessageText(IdeString(id), named);
    }
    // Other messages, IDS_UNABLE_TO_OPEN among them, show their text arguments just as the caller
    // wrote them.
    return plat::FormatMessageText(IdeString(id), args);
}

// Takes the part between the first and second newline, as needed for rows like "\nAuto\nAuto
// Doc\n\n\n\n". There the newlines are found at 0 and 5, so substr(1, 4) gives "Auto"; the first
// field, before position 0, is empty.
std::string SecondField(const std::string& text) {
    size_t a = text.find('\n');
    // A text without a newline has no second field, and the caller gets an empty string rather
    // than the whole text.
    if (a == std::string::npos) return {};
    size_t b = text.find('\n', a + 1);
    // With a single newline the field runs to the end: "A\nBC" gives "BC". If that newline is the
    // last character, a + 1 equals the size, which substr accepts, and the result is empty.
    return text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

} // namespace shellapp
