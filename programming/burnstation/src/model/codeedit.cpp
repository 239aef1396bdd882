#include "burnstation/codeedit.h"

#include <algorithm>
#include <bit>

#include "burnstation/app.h"
#include "burnstation/writersession.h"
#include "drvtable/drvtable.h"
#include "platform/le.h"
#include "platform/strings.h"

namespace burnstation {

// The editor reads a two-byte cell low byte first: the context's word images lie so in memory on
// the little-endian hosts this runs on, the same bytes as the image's areas.
static_assert(std::endian::native == std::endian::little);

CCodeEditDlg::CCodeEditDlg(CProgrammerApp& app, programming::ProgrammingContext& context)
    : app_(app), context_(context) {}

void CCodeEditDlg::TakeWindowSettings(const CWriterSession& window) {
    emulatedEeprom = window.emulatedEeprom != 0;
    const drvtable::DriverBody* b = window.body();
    codeCellBits = b && b->romWidth > 0 && b->romWidth < 16 ? b->romWidth : 16;
    hideContent = window.securityMode;
    // Internal Functions' "To Modify Option?" offers the option tab; its "Option Range Display
    // Switch" shows the whole option image or words 00H-0FH.
    optionEditable = window.optionEditable != 0;
    optionBytes = window.fullRangeOption;
    reservedCodeBytes = window.fileComments.ReservedTailBytes();
}

void CCodeEditDlg::OnInitDialog() {
    tabs_.clear();
    auto tr = [&](const char* t) { return app_.TranslateText(t); };
    const programming::ProgrammingContext& c = context_;
    if (c.programImage && c.programImageSize) tabs_.push_back({1, tr("Code")});
    if (c.optionWords && c.optionBytes && c.optionBytesSize > 0 && optionEditable) tabs_.push_back({2, tr("Option")});
    if (c.dataImage && c.dataImageSize > 0) tabs_.push_back({3, tr(emulatedEeprom ? "Emulated EEPROM" : "Data")});
    if (c.voiceImage && c.voiceImageSize > 0)
        tabs_.push_back({4, tr(c.icRecord && c.icRecord->alternateData ? "Data" : "Voice")});
}

CCodeEditDlg::View CCodeEditDlg::ViewOf(size_t tab) const {
    View v;
    if (tab >= tabs_.size()) return v;
    const programming::ProgrammingContext& c = context_;
    // The chip's record hides its content; else the window's setting decides.
    v.hidden = (c.icRecord && c.icRecord->hideCode) || hideContent;
    switch (tabs_[tab].area) {
    case 1: {
        v.data = reinterpret_cast<uint8_t*>(c.programImage);
        v.cellBytes = 2;
        if (codeCellBits > 0 && codeCellBits < 16)
            v.warning = plat::StrPrintf(
                app_.TranslateText("Warning: Current IC storage cell is %dbits, the largest data cannot be more than %X!").c_str(),
                codeCellBits, (1u << codeCellBits) - 1);
        v.length = int(c.programImageSize > reservedCodeBytes ? c.programImageSize - reservedCodeBytes : 0);
        // A section is locked when its bit of its option word is set. The word is read from the
        // option image the option tab edits, so that an edit shows at once; the context's words
        // are a copy of it.
        if (c.icRecord && c.optionWords && c.optionBytes)
            for (const programming::LockSection& s : c.icRecord->lockSections) {
                const size_t at = 2 * size_t(s.wordIndex);
                if (s.bitNumber >= 16 || at + 2 > size_t(std::max(c.optionBytesSize, 0))) continue;
                if (plat::GetU16LE(c.optionBytes + at) & (1u << s.bitNumber))
                    v.highlights.emplace_back(s.firstPage * 512, s.lastPage * 512 + 511);
            }
        break;
    }
    case 2:
        v.data = c.optionBytes;
        v.length = optionBytes ? c.optionBytesSize : std::min(c.optionBytesSize, c.optionBytesSize == 128 ? 128 : 32);
        break;
    case 3:
        v.data = c.dataImage;
        v.length = c.dataImageSize;
        if (emulatedEeprom) v.cellBytes = 2;
        break;
    default:
        v.data = c.voiceImage;
        v.length = c.voiceImageSize;
        break;
    }
    return v;
}

}  // namespace burnstation
