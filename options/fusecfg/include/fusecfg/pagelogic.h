// What the option dialog and its pages compute, apart from the widgets that show it: the ICE
// clock the frequency page settles on, the trim fields and the trim page's test program, the bit
// page's value edit, the entries the dialog lists, the option report's pages, the document
// lookup and the warning dialog's layout.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "optmodel/model.h"
#include "platform/strings.h"

namespace fusecfg {

// The library's string table.
std::string Str(uint32_t id);
std::string StrFormat(uint32_t id, std::initializer_list<plat::MsgArg> args);

// --- adapter probes
// The adapter's answers the probes read: ProductMatch of the adapter manager (1 when the adapter
// of these ids runs its firmware; found tells that one answers at all), the firmware information
// and the hardware id of the adapter interface.
struct AdapterAnswers {
    std::function<int32_t(int32_t vendor, int32_t product, int32_t* found)> productMatch;
    std::function<bool(uint16_t* version)> firmwareVersion;
    std::function<bool(uint8_t* id)> hardwareId;
};
// The adapter models 0 to 4 by their product ids under the maker's vendor id; 0 = a model the
// suite has no adapter of.
inline constexpr uint16_t kAdapterModelProducts[5] = {0x800C, 0, 0, 0, 0};
// 1 when the adapter that answers is a model whose flag bit is in `flags` with the hardware id
// that model has: model 0 and bit 0x1 with id 2, model 1 and bit 0x2 with id 3, model 2 and bit
// 0x4 with id 3, model 3 and bit 0x8 with id 2, model 4 and bit 0x8 with id 3. 0 without the
// three answers, without such an adapter, or with firmware outside 263 to 40959.
int CheckAdapterModel(int flags, const AdapterAnswers& a, uint16_t vendor,
                      const uint16_t (&products)[5] = kAdapterModelProducts);
// Whether any adapter answers.
bool IsAdapterAttached(const AdapterAnswers& a);

// --- system frequency page
struct NearestResult {
    int32_t frequency = 0;
    optmodel::IceClock clock;
};
// The achievable ICE frequency within [lo, hi] nearest to f, in 10 Hz steps from the bound that f
// overshoots; lo when there is none or when f's own frequency already lies within.
NearestResult NearestFrequency(int32_t f, int32_t lo, int32_t hi);
// What a USB ICE makes of `a` Hz: 24 MHz divided by the nearest whole divider.
int32_t UsbIceFrequency(int32_t a);

// --- trim page
// Bits of a trim field: consecutive set bits of the mask's low byte from bit 0.
int TrimFieldBits(uint16_t mask);
void TrimRange(uint16_t mask, int* lo, int* hi);
int DecodeTrim(uint8_t fieldByte, uint16_t mask);
uint8_t EncodeTrim(int value, uint16_t mask);
uint16_t WriteTrimField(uint16_t word, int value, uint16_t mask);

struct InstructionRow {
    uint32_t opcode;
    const char* text;
    int32_t kind;
};
// The instruction table the trim page encodes its test program with; the last row is all zero.
const std::vector<InstructionRow>& InstructionTable();
uint16_t EncodeInstruction(uint32_t opcode, uint32_t operand);

// The four words of the test program that keeps toggling port A; empty when the register list
// has neither PAC nor PA.
std::vector<uint16_t> TrimTestProgram(const optmodel::ProgramInfo& program);

// --- bit page
// The value edit's number: 0x.., ..h, 0b.., ..b or decimal; reading stops at the first character
// that is no digit of the base.
uint32_t ParseValueText(std::string_view text);

// --- option dialog
struct ListContext {
    bool internalSite = false;
    int partialInfo = 0;
    int connectionKind = -1;  // -1: no debug target
    const optmodel::SiteList* notOpen = nullptr;
    const optmodel::SiteList* open = nullptr;
};
// The display entries the dialog lists, by their index in the display list.
std::vector<size_t> ShownEntries(const optmodel::Model& m, const ListContext& c);

// The EV chip key of the attached target's warnings: the socket-high byte of the EV chip that
// matches, -1 for none.
int32_t WarningKeyForChipId(const optmodel::Model& m, uint16_t chipId);
int32_t WarningKeyForIoBoard(const optmodel::Model& m, uint8_t ioBoardId);

// The version line under the entry list.
std::string VersionLine(const optmodel::Model& m, bool brandDefault, std::string_view suffix);

// --- option report: pages of lines; line n of a page is drawn n line pitches down (line 0 unused)
std::vector<std::vector<std::string>> ReportPages(const optmodel::Model& m);

// --- document lookup
// The system language's letter: T, S or E.
char LanguageLetter();
// The best installed match of a document name in `docDir`, in upper case.
std::string FindDocument(std::string_view name, const std::string& docDir, char language);
// The host program's documentation folder: the folder beside its own.
std::string DocumentFolder();
// The documentation setup packages in an FTP folder listing (names, or the server's long lines).
std::vector<std::string> SetupNamesInListing(std::string_view listing);
// The newest documentation setup among the names a server lists; "" when none wins.
std::string NewestDocumentSetup(const std::vector<std::string>& names);
// A profile value read into a buffer of 4,096 characters; a present but empty value gives "".
std::string ReadProfileText(const std::string& section, const std::string& key, const std::string& def,
                            const std::string& file);
// The documentation folder on the maker's server, as an FTP address: server, account and folder
// from the profile's "LiveUpdate" settings.
std::string DocumentFolderAddress(const std::string& profileFile);

// --- warning dialog layout
struct TextSize {
    int width = 0, height = 0;
};
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};
// The text rectangle for the measured texts (warning lines and document names).
Rect WarningTextRect(const std::vector<TextSize>& texts);
// The window's new rectangle around the centre (cx, cy) of its old one.
Rect WarningWindowRect(const Rect& textRect, int cx, int cy);

} // namespace fusecfg
