// "Internal Functions", the programmer's service page, without its window: the working modes as
// radio groups, the buttons that do not apply to the chip or the writer, the guards of the
// write-protection and manual-trim choices and of the Z500 switch, and the actions it hands back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace burnstation {

class CProgrammerApp;

class CInternalFunctionsDlg {
public:
    // The radio groups in the order of their boxes; each holds the index of its checked button.
    enum Group {
        kConnect, kRangeMode, kSoftwareMode, kIcDetect, kPowerDown, kProgrammingMode, kWriteProtection,
        kPackageSelection, kModifyOption, kOptionRange, kWriteIdentify, kLockDetection, kCheckId, kLdoTrim,
        kTrimIc, kGroupCount
    };
    struct GroupInfo {
        const char* caption;
        int first, second;  // control ids of the two buttons
        const char* firstText;
        const char* secondText;
        int initial;
    };
    static const std::array<GroupInfo, kGroupCount> kGroups;
    // The action buttons and the rest of the dialog's controls.
    enum Control : int {
        kCtlZ500 = 1008, kCtlExamine = 1268, kCtlStartUp = 1269, kCtlModifyParams = 1270, kCtlModifyVoltage = 1273,
        kCtlImport = 1274, kCtlSaveBin = 1275, kCtlAccessCode = 1464
    };
    enum Action { kNoAction, kExamine, kStartUp, kModifyParams, kModifyVoltage, kImportDsp, kSaveBin };

    explicit CInternalFunctionsDlg(CProgrammerApp& app);

    // Inputs the main window fills.
    std::array<int, kGroupCount> values{};
    bool z500 = false;
    bool dspAvailable = false;
    // The requests the main window can carry out (the others' buttons are disabled).
    std::vector<Action> actions{kModifyParams, kModifyVoltage};
    int programmingModes = 0;  // 0 parallel only, 1 serial only, 2 both
    uint32_t optionCount = 0;  // the chip's option words
    // The protected area of the chip (program word, mask) and the loaded program words.
    std::vector<std::pair<uint16_t, uint16_t>> protectedArea;
    std::function<uint16_t(uint32_t word)> programWord;
    // The service access code (six characters: two capitals, a dot, three digits); any other
    // text never lets Z500 stay on.
    std::string accessCode;

    // Whether a control is enabled when the dialog starts (every control not named stays on).
    bool Enabled(int control) const;

    // A radio button chosen by the user (its control id): the guards below run, and the values
    // follow what stays checked. The return is the button that ends up checked in its group.
    int Choose(int control);
    // Z500 clicked with the access edit's text: whether it stays checked.
    bool OnZ500(const std::string& typed);
    // The access edit shows a single typed character as "?" when it is the code's first one.
    bool MasksAccessText(const std::string& typed) const;
    // An action button: it is remembered and the dialog closes as with OK.
    void SetAction(Action a, const std::string& path = {}) { action = a, dspPath = path; }

    // Outputs.
    bool clearProtectedArea = false;
    Action action = kNoAction;
    std::string dspPath;

private:
    bool ValidAccessCode() const;
    CProgrammerApp& app_;
};

}  // namespace burnstation
