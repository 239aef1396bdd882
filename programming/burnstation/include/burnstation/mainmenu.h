// The programmer's main menu without widgets: the menu resource as a tree, trimmed and translated
// from Config.ini so that one program serves several product configurations, with the settings
// the same keys carry. The main window shows the tree and keeps its enable and check marks.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace burnstation {

// Command ids of the main menu.
enum MenuCommand : int {
    kCmdOpen = 32773,
    kCmdSaveAs = 32778,
    kCmdExit = 32779,
    kCmdAbout = 32781,
    kCmdOpenAndDownload = 32788,
    kCmdDownload = 32789,
    kCmdUpload = 32790,
    kCmdFwUpdate = 32814,
    kCmdRfid = 32819,
    kCmdPTimer = 32820,
    kCmdSelectIc = 32821,
    kCmdExportHex = 32827,
    kCmdUserGuide = 32828,
    kCmdSelectPackage = 32842,
    kCmdLockUpload = 32847,
    kCmdCodeEdit = 32848,
    kCmdConvertToDip = 32851,
    kCmdFirstSpeed = 32853,  // 32853-32856
    kCmdIdCode = 32857,
    kCmdLockedChecksum = 32858,
    kCmdFusesheet = 32859,
    kCmdBuzzerGreat = 32862,
    kCmdBuzzerLittle = 32863,
    kCmdBuzzerMute = 32864,
    kCmdSecurityOn = 32865,
    kCmdSecurityOff = 32866,
    kCmdLcmDefault = 32867,
    kCmdLcmSimple = 32868,
    kCmdBuzzerAlert = 32870,
    kCmdUserGuide2 = 32871,
    kCmdVddOn = 32872,
    kCmdVddOff = 32873,
    kCmdLiveUpdate = 32880,
    kCmdOptionReport = 32884,
    kCmdPrintOption = 32885,
    kCmdSupportedChips = 32886,  // the supported-chip list (OpenSupportedChipList)
    kCmdClearTimeTable = 32824,  // no menu item: sent by the window's hosts
    kCmdSave = 57603,
};

// One entry: a command (id > 0), a separator (id 0, no items) or a popup (items).
struct MenuNode {
    int id = 0;
    std::string text;  // as shown (translated)
    std::string key;   // the English caption the resource gives
    std::vector<MenuNode> items;
    bool popup = false;
    bool enabled = true;
    bool checked = false;
    std::string tip;  // shown on hovering the item (why it is gray)
    // Taken out by Config.ini: not shown and not found, but still counted by the positions of the
    // File menu's recent-file block.
    bool removed = false;

    bool separator() const { return !popup && id == 0; }
    // The entry with the command id, or the popup with the (English) caption, anywhere below;
    // null when it is not there or was removed.
    MenuNode* Find(int command);
    const MenuNode* Find(int command) const;
    MenuNode* FindPopup(const std::string& caption);
    const MenuNode* FindPopup(const std::string& caption) const;
};

// The menu resource 131 in English, before Config.ini trims it.
MenuNode MenuResource();

// What the build read besides the menu.
struct MenuSettings {
    int buzzer = -1;          // [Setting] Buzzer_Sound when 0-3, else -1 (unchanged)
    bool vddDetection = true; // [Setting] VDD Detection is "ON" (any case)
    bool securityMode = false;
};

// Builds the menu from Config.ini: each key of 0 removes its popup or item, any other value keeps
// it with its caption translated. speeds are the driver's speed names and selectedSpeed the
// chosen one (-1 removes the Programming Speed popup). False, with *menu untouched, when
// [Main_Menu] "&File" is missing or 0: the caller reports "Config.ini Error!". The buzzer, VDD
// detection and security mode values are the user's (userPath, his settings file) before
// Config.ini's; whether their menus are there is Config.ini's alone.
bool BuildMainMenu(const std::string& configPath, const std::function<std::string(const std::string&)>& translate,
                   const std::vector<std::string>& speeds, int selectedSpeed, MenuNode* menu,
                   MenuSettings* settings, const std::string& userPath = {});

}  // namespace burnstation
