// The current IC's programming parameters in the device image builder's image, without their
// windows: the write and erase pulse timings ("Modify IC Parameter") and the programming, verify
// and trim voltages ("Modify Voltage"). Both read the values through GetParamInfo and write the
// changed ones through ModifyInfo.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ddfmaker/exports.h"
#include "programming/icrecord.h"

namespace burnstation {

class CProgrammerApp;

struct ParamEntries {
    ddfmaker::exports::GetParamInfoFn getParamInfo = nullptr;
    ddfmaker::exports::ModifyInfoFn modifyInfo = nullptr;
};

// A voltage: whole volts in the high byte, tenths in the low byte; written as "%04d" of it.
uint16_t VoltageOf(uint32_t volts, uint32_t tenths);
std::string VoltageText(const char* name, uint16_t value);  // "ProgramVDD=1280"

class CIcTimingDlg {
public:
    enum Param { kWriteWait, kWriteWaitCount, kEraseWait, kVoiceWriteWait };
    static constexpr const char* kNames[4] = {"WriteWait", "WriteWaitCount", "EraseWait", "VoiceWriteWait"};
    CIcTimingDlg(CProgrammerApp& app, const programming::IcInfoRecord* ic, ParamEntries entries);
    // False after "Please open a file firstly !" without an IC record; else the values read.
    bool OnInitDialog();
    // The edits' texts in the order of Param; true when the changed values were written and the
    // window closes, false after the message (the window stays).
    bool OnOk(const std::array<std::string, 4>& texts);
    std::string MemoryKind() const;
    std::array<int32_t, 4> values{};
    bool eraseEnabled = false, voiceEnabled = false;

private:
    CProgrammerApp& app_;
    const programming::IcInfoRecord* ic_;
    ParamEntries entries_;
};

class CIcVoltageDlg {
public:
    enum Param { kProgramVdd, kProgramVpp, kVerifyVdd, kVerifyVpp };
    static constexpr const char* kNames[4] = {"ProgramVDD", "ProgramVPP", "VerifyVDD", "VerifyVPP"};
    CIcVoltageDlg(CProgrammerApp& app, const programming::IcInfoRecord* ic, ParamEntries entries);
    bool OnInitDialog();
    // The whole volts and tenths of the four supplies and the two trim texts (both empty: no
    // change). Every value is checked before any is written: true when all passed and went to
    // the builder (a supply whose edits are disabled is left out), false after the list of what
    // is out of range.
    bool OnOk(const std::array<std::pair<uint32_t, uint32_t>, 4>& supplies, const std::string& trimVolts,
              const std::string& trimTenths);
    std::array<uint16_t, 4> read{};  // as the builder gave them
    std::array<bool, 4> enabled{true, true, true, true};

private:
    CProgrammerApp& app_;
    const programming::IcInfoRecord* ic_;
    ParamEntries entries_;
};

}  // namespace burnstation
