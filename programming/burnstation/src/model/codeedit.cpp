#include "burnstation/codeedit.h"

#include "burnstation/app.h"
#include "burnstation/writersession.h"
#include "drvtable/drvtable.h"
#include "platform/le.h"
#include "platform/strings.h"

namespace burnstation {

namespace {

std::vector<uint8_t> Bytes(const CBurnData& image, Area a) {
    const uint8_t* p = image.area(a);
    return p ? std::vector<uint8_t>(p, p + image.areaSize(a)) : std::vector<uint8_t>();
}

}  // namespace

CCodeEditDlg::CCodeEditDlg(CProgrammerApp& app, const CBurnData& image, const programming::IcInfoRecord* ic)
    : app_(app), ic_(ic), code_(Bytes(image, Area::Program)), option_(Bytes(image, Area::Option)),
      data_(Bytes(image, Area::Data)), voice_(Bytes(image, Area::Voice)) {}

void CCodeEditDlg::TakeWindowSettings(const CWriterSession& window) {
    emulatedEeprom = window.emulatedEeprom != 0;
    // Internal Functions' "Can modify option" and "Show option" range.
    optionEditable = window.optionEditable != 0;
    optionBytes = window.fullRangeOption;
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
    if (!code_.empty()) tabs_.push_back({1, tr("Code")});
    if (!option_.empty() && optionEditable) tabs_.push_back({2, tr("Option")});
    if (!data_.empty()) tabs_.push_back({3, tr(emulatedEeprom ? "Emulated EEPROM" : "Data")});
    if (!voice_.empty()) tabs_.push_back({4, tr(ic_ && ic_->alternateData ? "Data" : "Voice")});
}

std::vector<uint8_t>& CCodeEditDlg::Copy(int area) {
    return area == 1 ? code_ : area == 2 ? option_ : area == 3 ? data_ : voice_;
}

CCodeEditDlg::View CCodeEditDlg::ViewOf(size_t tab) {
    View v;
    if (tab >= tabs_.size()) return v;
    const int area = tabs_[tab].area;
    std::vector<uint8_t>& bytes = Copy(area);
    v.data = bytes.data();
    v.length = int(bytes.size());
    v.hidden = hideContent;
    if (area == 1) {
        v.cellBytes = 2;
        if (codeCellBits > 0 && codeCellBits < 16)
            v.warning = plat::StrPrintf(
                app_.TranslateText("Warning: Current IC storage cell is %dbits, the largest data cannot be more than %X!").c_str(),
                codeCellBits, (1u << codeCellBits) - 1);
        v.length = int(bytes.size() > reservedCodeBytes ? bytes.size() - reservedCodeBytes : 0);
        // A section is locked when its bit of its option word is set.
        if (ic_)
            for (const programming::LockSection& s : ic_->lockSections) {
                const size_t at = 2 * size_t(s.wordIndex);
                if (s.bitNumber >= 16 || at + 2 > option_.size()) continue;
                if (plat::GetU16LE(&option_[at]) & (1u << s.bitNumber))
                    v.highlights.emplace_back(s.firstPage * 512, s.lastPage * 512 + 511);
            }
    } else if (area == 2 && !optionBytes) {
        v.length = int(std::min<size_t>(bytes.size(), bytes.size() == 128 ? 128 : 32));
    } else if (area == 3 && emulatedEeprom) {
        v.cellBytes = 2;
    }
    return v;
}

bool CCodeEditDlg::Apply(CBurnData& image) const {
    const std::pair<Area, const std::vector<uint8_t>*> areas[] = {
        {Area::Program, &code_}, {Area::Option, &option_}, {Area::Data, &data_}, {Area::Voice, &voice_}};
    bool optionChanged = false;
    for (const auto& [a, bytes] : areas)
        if (uint8_t* p = image.area(a); p && bytes->size() == image.areaSize(a)) {
            if (a == Area::Option) optionChanged = !std::equal(bytes->begin(), bytes->end(), p);
            std::copy(bytes->begin(), bytes->end(), p);
        }
    return optionChanged;
}

}  // namespace burnstation
