// The programmer's small dialogs about the IC and the writer, without their windows: the IC
// selection with its recent list, the identification or password code, the writer display's
// choices, and the preview of the values user-specified data gives IC after IC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "burnstation/userdata.h"

namespace burnstation {

class CProgrammerApp;

// "IC Select" (268): from the recent ICs or from all of the IC table.
class CIcSelectDlg {
public:
    struct Ic {
        std::string name;
        uint32_t flags = 0;  // bit 2: never offered; bits 0 and 1 both: only with "show all"
    };
    CIcSelectDlg(CProgrammerApp& app, std::vector<Ic> table, std::string* recentText, bool showAll = false);
    void Start();
    enum Mode { kRecent = 0, kAll = 1 };
    Mode mode = kAll;
    std::vector<std::string> all, recent;
    int allSelection = -1, recentSelection = -1;
    bool recentEnabled = false, clearEnabled = false;
    void SetMode(Mode m);
    void Clear();
    void ClearAll();
    // OK: kStay after message 101 (a recent IC the table lacks), kCancelled for an empty name,
    // else kChosen with `chosen` and the recent text updated.
    enum Result { kStay, kCancelled, kChosen };
    Result Ok();
    std::string chosen;

private:
    CProgrammerApp& app_;
    std::vector<Ic> table_;
    std::string* recentText_;
    bool showAll_;
};

// "Identification Code" (300): an identification code, or a password to enable or remove.
class CIdCodeDlg {
public:
    enum Kind { kNone = -1, kIdCode = 0, kPasswordEnable = 1, kPasswordDisable = 2 };
    explicit CIdCodeDlg(CProgrammerApp& app) : app_(app) {}
    // What the caller sets.
    std::string code;
    bool enabled = false;
    bool passwordAllowed = false;  // both of the caller's password flags
    int kind = kIdCode;
    int countdown = 0;
    // The start: the controls set from the values (a password kind without the password
    // functions empties the code).
    void Start();
    // The three boxes (1008, 1009, 1010) and "Show password" (1503).
    bool checked[3] = {};
    bool codeEnabled = false, showPasswordShown = false, showPassword = false, passwordBoxesShown = false;
    bool okEnabled = true;
    std::string okText;
    void ClickBox(int index, bool on);
    // The code edit takes backspace and "!" to "~", at most three characters.
    static bool Accepts(char32_t ch, size_t length);
    // A timer tick; false when the timer is to stop.
    bool Tick();
    // OK: false (the message shown) while the code does not fit its kind.
    bool Ok();

private:
    void SetControls();
    CProgrammerApp& app_;
};

// "SimpleLCMSetting" (310): what the writer's display shows.
struct WriterDisplayChoices {
    bool logo = false, smartLine = false, checksum = false, verifyCode = false;
    std::string productName;  // at most 15 characters
    static WriterDisplayChoices FromFlags(uint8_t flags, const std::string& name);
    // Bits 1-4 from the choices, bit 0 clear.
    uint8_t Flags() const;
};

// The user-data preview (276): a block per IC of each field's units and addresses, ending after
// the largest value count of the preloaded fields, or after IC 1000 with "......".
std::string UserDataPreviewText(const UserDataSettings& settings);
// The value of a field for IC n (1, 2, ...).
uint32_t UserDataPreviewValue(const UserDataSettings& settings, size_t field, uint32_t n);

}  // namespace burnstation
