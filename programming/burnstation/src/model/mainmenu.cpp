#include "burnstation/mainmenu.h"

#include <algorithm>

#include "burnstation/app.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace burnstation {

namespace {

MenuNode Item(int id, const char* text) {
    MenuNode n;
    n.id = id;
    n.text = n.key = text;
    return n;
}
MenuNode Separator() { return MenuNode{}; }
MenuNode Popup(const char* text, std::vector<MenuNode> items) {
    MenuNode n;
    n.text = n.key = text;
    n.items = std::move(items);
    n.popup = true;
    return n;
}

template <class Node>
Node* FindIn(Node& node, int command, const std::string* caption) {
    for (auto& child : node.items) {
        if (child.removed) continue;
        if (caption ? child.popup && child.key == *caption : !child.popup && child.id == command) return &child;
        if (Node* found = FindIn(child, command, caption)) return found;
    }
    return nullptr;
}

}  // namespace

MenuNode* MenuNode::Find(int command) { return FindIn(*this, command, nullptr); }
const MenuNode* MenuNode::Find(int command) const { return FindIn(*this, command, nullptr); }
MenuNode* MenuNode::FindPopup(const std::string& caption) { return FindIn(*this, 0, &caption); }
const MenuNode* MenuNode::FindPopup(const std::string& caption) const { return FindIn(*this, 0, &caption); }

MenuNode MenuResource() {
    std::vector<MenuNode> language;
    for (int id = 32793; id <= 32811; ++id) language.push_back(Item(id, ""));
    language.push_back(Item(20, ""));
    MenuNode root;
    root.popup = true;
    root.items = {
        Popup("&File", {Popup("New", {Item(kCmdRfid, "RFID"), Item(kCmdPTimer, "P-Timer")}), Item(kCmdOpen, "Open"),
                        Item(kCmdOpenAndDownload, "Open and Download"), Separator(),
                        Item(kCmdSelectIc, "Select IC and Process"), Item(kCmdDownload, "Download"),
                        Item(kCmdUpload, "Upload"), Separator(), Item(kCmdSave, "Save"), Item(kCmdSaveAs, "Save As"),
                        Item(kCmdExportHex, "Export to HEX file"), Separator(), Separator(), Item(kCmdExit, "Exit")}),
        Popup("&Language", std::move(language)),
        Popup("&Setting",
              {Popup("Download Setting",
                     {Item(kCmdSelectPackage, "Select IC Package"), Item(kCmdConvertToDip, "Convert to DIP"),
                      Separator(), Item(kCmdLockUpload, "Lock Upload"),
                      Popup("Programming Speed", {Item(32853, ""), Item(32854, ""), Item(32855, ""), Item(32856, "")})}),
               Item(kCmdIdCode, "Identification Code Setting"),
               Popup("Buzzer", {Item(kCmdBuzzerGreat, "Great volume"), Item(kCmdBuzzerLittle, "Little volume "),
                                Item(kCmdBuzzerMute, "Mute"), Item(kCmdBuzzerAlert, "Alert")}),
               Popup("VDD Detection", {Item(kCmdVddOn, "On"), Item(kCmdVddOff, "Off")}),
               Popup("Security Mode", {Item(kCmdSecurityOn, "On"), Item(kCmdSecurityOff, "Off")}),
               Popup("LCM", {Item(kCmdLcmDefault, "Default"), Item(kCmdLcmSimple, "Simple")})}),
        Popup("&Tool", {Item(kCmdFwUpdate, "F/W Update"), Item(kCmdCodeEdit, "Code Edit"),
                        Item(kCmdLockedChecksum, "Read locked IC's checksum"), Item(kCmdFusesheet, "fusesheet"),
                        Separator(), Item(kCmdOptionReport, "Option Report"), Item(kCmdPrintOption, "Print Option")}),
        Popup("&Help", {Item(kCmdUserGuide, "Inkpress User's Guide"), Item(kCmdUserGuide2, "Gangpress8-8 User'sGuide"),
                        Item(kCmdSupportedChips, "Supported MCU List"), Item(kCmdLiveUpdate, "Check Live Update"), Item(kCmdAbout, "About")}),
    };
    return root;
}

bool BuildMainMenu(const std::string& configPath, const std::function<std::string(const std::string&)>& translate,
                   const std::vector<std::string>& speeds, int selectedSpeed, MenuNode* out, MenuSettings* settings,
                   const std::string& userPath) {
    // The user's choice before the product's default; whether a menu is there is the product's.
    auto value = [&](const char* key, const char* def) { return ReadUserSetting(userPath, configPath, "Setting", key, def); };
    auto number = [&](const char* key, int32_t def) {
        const bool mine = !userPath.empty() && plat::ini::GetString(userPath, "Setting", key, "\x01", 260) != "\x01";
        return plat::ini::GetInt(mine ? userPath : configPath, "Setting", key, def);
    };
    auto flag = [&](const char* section, const char* key, int def) {
        return plat::ini::GetInt(configPath, section, key, def) != 0;
    };
    if (!flag("Main_Menu", "&File", 0)) return false;
    MenuNode menu = MenuResource();
    MenuSettings read;
    auto keep = [&](MenuNode* node, bool on) {
        if (!node) return;
        if (on) node->text = translate(node->key);
        else node->removed = true;
    };
    auto popup = [&](const char* caption) { return menu.FindPopup(caption); };

    // Each item of the File popup by the key of its caption ("Save as" names Save As).
    MenuNode* file = popup("&File");
    keep(file, true);
    struct FileKey {
        const char* key;
        int id;
    };
    for (const FileKey& k : {FileKey{"Open", kCmdOpen}, {"Open and Download", kCmdOpenAndDownload},
                             {"Select IC and Process", kCmdSelectIc}, {"Download", kCmdDownload},
                             {"Upload", kCmdUpload}, {"Save", kCmdSave}, {"Save as", kCmdSaveAs},
                             {"Export to HEX file", kCmdExportHex}, {"Exit", kCmdExit}})
        keep(menu.Find(k.id), flag("File", k.key, 1));

    keep(popup("&Language"), flag("Main_Menu", "&Language", 1));
    MenuNode* setting = popup("&Setting");
    const bool settingKept = flag("Main_Menu", "&Setting", 1);
    keep(setting, settingKept);
    if (settingKept) {
        const bool download = flag("Setting", "Download Setting", 1);
        keep(popup("Download Setting"), download);
        keep(menu.Find(kCmdSelectPackage), flag("Download_Setting", "Select IC Package", 1));
        keep(menu.Find(kCmdConvertToDip), flag("Download_Setting", "Convert To DIP", 1));
        keep(menu.Find(kCmdLockUpload), flag("Download_Setting", "Lock Upload", 1));
        if (MenuNode* speed = popup("Programming Speed"); download && speed) {
            keep(speed, true);
            for (size_t i = 0; i < speed->items.size(); ++i) {
                if (i < speeds.size()) speed->items[i].text = speeds[i];
                else speed->items[i].removed = true;
            }
            if (selectedSpeed < 0) speed->removed = true;
            else if (MenuNode* chosen = speed->Find(kCmdFirstSpeed + selectedSpeed)) chosen->checked = true;
        }
        keep(menu.Find(kCmdIdCode), flag("Setting", "Identification Code Setting", 1));
        const bool buzzer = flag("Setting", "Buzzer", 1);
        if (MenuNode* b = popup("Buzzer")) {
            keep(b, buzzer);
            if (buzzer)
                for (MenuNode& item : b->items) keep(&item, true);
        }
        const int sound = number("Buzzer_Sound", 2);
        if (sound >= 0 && sound <= 3) read.buzzer = sound;
        const std::string vdd = plat::ini::GetString(configPath, "Setting", "VDD Detection", "on");
        read.vddDetection = plat::IEquals(value("VDD Detection", vdd.c_str()), "ON");
        if (MenuNode* v = popup("VDD Detection")) {
            keep(v, !vdd.empty());
            if (!vdd.empty())
                for (MenuNode& item : v->items) keep(&item, true);
        }
        const std::string security = plat::ini::GetString(configPath, "Setting", "Security Mode", "off");
        read.securityMode = !plat::IEquals(value("Security Mode", security.c_str()), "OFF");
        if (MenuNode* s = popup("Security Mode"); s && !security.empty()) {
            keep(s, true);
            for (MenuNode& item : s->items) keep(&item, true);
        }
        const bool lcm = flag("Setting", "LCM", 1);
        if (MenuNode* l = popup("LCM")) {
            keep(l, lcm);
            if (lcm)
                for (MenuNode& item : l->items) keep(&item, true);
        }
    } else {
        // Without the Setting popup its values still come from Config.ini.
        const int sound = number("Buzzer_Sound", 2);
        if (sound >= 0 && sound <= 3) read.buzzer = sound;
        read.vddDetection = plat::IEquals(value("VDD Detection", "on"), "ON");
        read.securityMode = !plat::IEquals(value("Security Mode", "off"), "OFF");
    }
    const bool tool = flag("Main_Menu", "&Tool", 1);
    keep(popup("&Tool"), tool);
    if (tool) {
        keep(menu.Find(kCmdFwUpdate), flag("Tool", "F/W Update", 1));
        keep(menu.Find(kCmdCodeEdit), flag("Tool", "Code Edit", 1));
        keep(menu.Find(kCmdLockedChecksum), flag("Tool", "Read locked IC's checksum", 1));
        keep(menu.Find(kCmdFusesheet), flag("Tool", "fusesheet", 1));
        keep(menu.Find(kCmdOptionReport), flag("Tool", "Option Report", 1));
        keep(menu.Find(kCmdPrintOption), flag("Tool", "Print Option", 1));
    }
    const bool help = flag("Main_Menu", "&Help", 1);
    keep(popup("&Help"), help);
    if (help) {
        const bool guides = flag("Help", "Inkpress User's Guide", 1);
        keep(menu.Find(kCmdUserGuide), guides);
        keep(menu.Find(kCmdUserGuide2), guides);
        keep(menu.Find(kCmdAbout), flag("Help", "About", 1));
    }
    // The New popup is translated with the File menu's items; its entries follow the chip kinds.
    if (MenuNode* n = popup("New")) {
        keep(n, true);
        for (MenuNode& item : n->items) keep(&item, true);
    }
    *out = std::move(menu);
    if (settings) *settings = read;
    return true;
}

}  // namespace burnstation
