/*
 * Lets the user change a chip's programming times and voltages through two entry points of the
 * builder, getParamInfo to read and modifyInfo to write. Both dialogs refuse to open without a
 * chip record, load the current values in OnInitDialog and check the input in OnOk. Changes go out
 * as "name=value" text, and only after the checks have passed. The two entries are optional:
 * without them nothing is read or sent.
 */
#include "burnstation/icparams.h"

#include <cstdlib>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "platform/text.h"

namespace burnstation {

namespace {

// Every parameter the builder has, by name (case ignored), into the values of the names asked.
template <size_t N, class T>
void ReadParams(const ParamEntries& e, const char* const (&names)[N], std::array<T, N>* values) {
    // Without the read entry the values keep what the dialog object was constructed with.
    if (!e.getParamInfo) return;
    char name[100] = {};
    // The index is passed by address from -1 on and must persist across the calls, as it carries
    // the position in the parameter list. The loop ends when the entry returns 0.
    int value = 0, index = -1;
    while (e.getParamInfo(name, int(sizeof name), &value, &index, 1)) {
        for (size_t i = 0; i < N; ++i)
            if (plat::IEquals(name, names[i])) (*values)[i] = T(value);
    }
}

// Blank or non-numeric text gives 0, and characters after the digits are ignored, so "12us" gives
// 12.
uint32_t Decimal(const std::string& text) { return uint32_t(std::strtoul(plat::Trim(text).c_str(), nullptr, 10)); }

}  // namespace

// Whole volts go in the high byte and tenths in the low byte: 12.5 V is 0C05H. Packed this way,
// voltages compare correctly as plain numbers.
uint16_t VoltageOf(uint32_t volts, uint32_t tenths) { return uint16_t((volts & 0xFF) << 8 | (tenths & 0xFF)); }

// The packed value is sent in decimal with at least four digits: 2.5 V is 0205H and becomes
// "TrimRCVDD=0517".
std::string VoltageText(const char* name, uint16_t value) { return plat::StrPrintf("%s=%04d", name, int(value)); }

// ---- timings ----

CIcTimingDlg::CIcTimingDlg(CProgrammerApp& app, const programming::IcInfoRecord* ic, ParamEntries entries)
    : app_(app), ic_(ic), entries_(entries) {}

std::string CIcTimingDlg::MemoryKind() const {
    const uint32_t k = ic_ ? ic_->kind : 0;
    return k == 1 ? "OTP" : k == 2 || k == 3 ? "Flash" : k == 4 || k == 5 ? "Memory" : "Unknown MCU Type";
}

bool CIcTimingDlg::OnInitDialog() {
    if (!ic_) {
        HookedMessageBox(app_, app_.TranslateText("Please open a file firstly !"), app_.TranslateText("Warning"), plat::MB_OK);
        return false;
    }
    voiceEnabled = ic_->voiceSize != 0;
    // OnOk checks EraseWait only for these kinds.
    eraseEnabled = ic_->kind == 2 || ic_->kind == 3 || ic_->kind == 4;
    ReadParams(entries_, kNames, &values);
    return true;
}

bool CIcTimingDlg::OnOk(const std::array<std::string, 4>& texts) {
    // The smallest accepted time is 4 units for the Flash kinds and 3 for the rest. The message
    // counts 50 us per unit, so it asks for 200 or 150 us.
    const uint32_t least = ic_ && (ic_->kind == 2 || ic_->kind == 3) ? 4 : 3;
    auto warn = [&](const char* text) {
        HookedMessageBox(app_, app_.TranslateText(text), app_.TranslateText("Warning"), plat::MB_OK);
        return false;
    };
    bool tooShort = false;
    const uint32_t pulse = Decimal(texts[kWriteWait]);
    if (pulse < 1 || pulse > 255) return warn("WritePulse value must be in the range 1-255.");
    // A value that is valid but too short is only noted here, so that the range errors are
    // reported first and a single message covers all short times.
    if (pulse < least) tooShort = true;
    const uint32_t count = Decimal(texts[kWriteWaitCount]);
    const uint32_t eraseWait = Decimal(texts[kEraseWait]);
    if (eraseEnabled) {
        if (eraseWait < 1 || eraseWait > 255) return warn("EraseWait value must be in the range 1-255.");
        if (eraseWait < least) tooShort = true;
    }
    const uint32_t voice = Decimal(texts[kVoiceWriteWait]);
    if ((voiceEnabled && voice < least) || tooShort) {
        HookedMessageBox(app_, plat::StrPrintf(app_.TranslateText("\"pulse time\" is at least %dus").c_str(), int(least * 50)),
                         app_.swName(), plat::MB_OK);
        return false;
    }
    const uint32_t now[4] = {pulse, count, eraseWait, voice};
    // Only values that differ from those read are sent, so retyping the same number causes no
    // call.
    for (size_t i = 0; i < 4; ++i)
        if (int32_t(now[i]) != values[i] && entries_.modifyInfo)
            entries_.modifyInfo(plat::StrPrintf("%s=%d", kNames[i], int(now[i])).c_str(), 1);
    return true;
}

// ---- voltages ----

CIcVoltageDlg::CIcVoltageDlg(CProgrammerApp& app, const programming::IcInfoRecord* ic, ParamEntries entries)
    : app_(app), ic_(ic), entries_(entries) {}

bool CIcVoltageDlg::OnInitDialog() {
    if (!ic_) {
        HookedMessageBox(app_, app_.TranslateText("Please open a file firstly !"), app_.TranslateText("Warning"), plat::MB_OK);
        return false;
    }
    ReadParams(entries_, kNames, &read);
    // A VPP that reads as 0 disables its field, and OnOk then neither checks nor sends it.
    enabled[kProgramVpp] = read[kProgramVpp] != 0;
    enabled[kVerifyVpp] = read[kVerifyVpp] != 0;
    return true;
}

// Collects the errors of all fields into one message and holds back the valid values until the
// end. The limits use the packed form: 0201H is 2.1 V and 0E00H is 14 V.
bool CIcVoltageDlg::OnOk(const std::array<std::pair<uint32_t, uint32_t>, 4>& supplies, const std::string& trimVolts,
                         const std::string& trimTenths) {
    struct Range {
        uint16_t low, high;
        const char* line;
    };
    static const Range kRanges[4] = {{0x0201, 0x0700, "ProgramVDD range is 2.1V ~ 7V\n"},
                                     {0x0001, 0x0E00, "ProgramVPP range is 0.1V ~ 14V\n"},
                                     {0x0201, 0x0700, "VerifyVDD range is 2.1V ~ 7V\n"},
                                     {0x0001, 0x0E00, "VerifyVPP range is 0.1V ~ 14V\n"}};
    std::string errors;
    std::vector<std::pair<std::string, int>> sends;
    for (size_t i = 0; i < 4; ++i) {
        if (!enabled[i]) continue;
        const uint16_t v = VoltageOf(supplies[i].first, supplies[i].second);
        // The unpacked parts are tested as well, because VoltageOf keeps only their low bytes: 258
        // volts would otherwise pass as 2.
        if (supplies[i].first > 0xFF || supplies[i].second > 0xFF || v < kRanges[i].low || v > kRanges[i].high)
            errors += app_.TranslateText(kRanges[i].line);
        else
            sends.emplace_back(VoltageText(kNames[i], v), 1);
    }
    // The trim voltage is optional and is skipped when both boxes are blank. One blank box counts
    // as 0, so "5" with no tenths is 0500H. Unlike the supplies, it is sent with kind 0.
    if (!plat::Trim(trimVolts).empty() || !plat::Trim(trimTenths).empty()) {
        const uint16_t v = VoltageOf(Decimal(trimVolts), Decimal(trimTenths));
        if (v < 0x0100 || v > 0x0A00) errors += app_.TranslateText("TrimVDD range is 1V ~ 10V\n");
        else sends.emplace_back(VoltageText("TrimRCVDD", v), 0);
    }
    if (!errors.empty()) {
        HookedMessageBox(app_, app_.TranslateText("Input Error..\n") + errors, app_.TranslateText("Warning"), plat::MB_OK);
        return false;
    }
    // Nothing goes to the builder before every value passed: a refused dialog changes nothing.
    if (entries_.modifyInfo)
        for (const auto& [text, kind] : sends) entries_.modifyInfo(text.c_str(), kind);
    return true;
}

}  // namespace burnstation
