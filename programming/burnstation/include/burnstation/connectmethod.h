// "Select IC Connection Method" without its window: how the IC meets the writer (the socket,
// "Sockra", or an in-circuit connector, "ICP"), which of the IC's packages or connectors is used,
// and for ICs with trimmed oscillators the trim voltage handed to the device image builder. The
// choice is remembered for the process and checked against the package the file requires.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace burnstation {

class CProgrammerApp;

// The choice that outlives the dialog and preselects the next one.
struct ConnectChoice {
    bool made = false;
    int kind = 0;  // 0 socket, 1 ICP
    std::string entry;
    uint32_t position = 0;
    int voltage = 0;  // 1: the first voltage variant was chosen
};

// "%d.%dV" of a body's voltage code (low 4 bits; n = code - 1 gives n / 10 + 3 and n % 10), and of
// a voltage word (whole volts high, tenths low).
std::string VoltageCodeText(uint32_t code);
std::string VoltageWordText(uint16_t word);
// The trim voltages a trim text offers: its groups are a kind, a count and that many items; kind
// 1 is offered in trim mode 1, kind 0 in any other.
std::vector<std::string> TrimVoltageItems(const std::string& trimText, int trimMode);
// "TrimRCVDD=%04d" of a voltage text "a.b" (a * 256 + b).
std::string TrimSettingText(const std::string& voltage);
// Whether a package or connector name has a picture.
bool HasPackagePicture(const std::string& name);

// What the connection-method dialog edits of the window's settings; its 3 V form for a 3 V
// download.
struct ConnectMethod {
    int32_t buzzer = 3, vddDetection = 1, lowVoltage = 0, icSetup = 0, prompt = 1;
    std::string packageName;
    bool threeVolt = false;
    bool voltageVariants = false;  // the connectors are offered in their two voltages
};

class CConnectMethodDlg {
public:
    static constexpr int kCtlKind = 1318, kCtlList = 1512, kCtlPrompt = 1008, kCtlDip = 1459, kCtlPicture = 1456,
                         kCtlTrim = 1495, kCtlTrimLabel = 1496;
    CConnectMethodDlg(CProgrammerApp& app, ConnectChoice& remembered, int trimMode, bool voltageVariants);

    // What the caller fills in.
    int writerType = 0;
    std::vector<std::string> packages;  // the IC's package names in its list's order
    uint32_t* selectedPosition = nullptr;  // the IC description's selected package
    std::string filePackage;             // what the programming file requires ("" none)
    std::string trimText;
    std::string v1, v2;  // the IC's two voltage texts
    std::function<bool(const std::string&)> convertibleToDip;
    std::function<void(const std::string&)> modifyInfo;  // the builder's setting function
    std::function<void()> copyPackageState;              // the main window's first state word to the second

    // 0 shown and waiting, 1 accepted at once (the newer writer), -1 cancelled at once (the newer
    // writer's entry refused by OK, its message shown).
    int OnInitDialog();
    void OnKindChange(int kind);
    void OnPackageChange(int entry);
    // The guide the picture opens for the ICP(Pinmate12B) and (Pinmate12C) connectors, or "".
    std::string GuidePath() const;
    bool PictureIsLink() const;
    // False (the dialog is cancelled after the message) when the file asks for another package.
    bool OnOk();

    // What the window shows.
    std::vector<std::string> kinds;
    std::string notice;  // shown in place of the list or kinds when the IC or writer has none
    int kind = -1;
    bool okEnabled = true, listEnabled = true, kindEnabled = true;
    std::vector<std::string> entries;
    int entry = -1;
    bool dipShown = false, dipChecked = false;
    std::vector<std::string> trimItems;
    int trim = -1;
    bool pictureShown = false;  // the dialog is widened to show it
    bool prompt = true;
    // The chosen package after OK.
    std::string packageName;

private:
    std::string Package(const std::string& entryText) const;  // an ICP entry without its voltage
    void List(const std::string& name);
    CProgrammerApp& app_;
    ConnectChoice& remembered_;
    int trimMode_;
    bool variants_;
    std::map<std::string, uint32_t> positions_;
    std::string chosenSocket_, chosenIcp_;
};

}  // namespace burnstation
