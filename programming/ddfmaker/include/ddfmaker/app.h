// ddfmaker's application object: the device image model and everything the exports keep between
// calls. It reads a chip body's description into an image, finishes the image for the options the
// programmer chose, hands out the writer's blocks and checks whole driver files. One object serves
// one caller thread; the loadable module holds one, ddfmaker-run another.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ddfmaker/image.h"

namespace plat {
class IniFile;
}

namespace ddfmaker {

// What the RC calibration leaves for GetIRCMessage, GetLIRCMessage and GetMIRCMessage.
struct TrimReports {
    uint8_t message[2] = {};  // HIRC and LIRC share the first, MIRC has the second
    float value[3] = {};      // HIRC, LIRC, MIRC: MHz when the state is 1, else kHz
    int state[3] = {};
    int hircTrimNeeded = 0;
    int mircTrimPending = 0;
};
enum { kHirc = 0, kLirc = 1, kMirc = 2 };

// A divider item of the trim lines: "n", or "n{a.b,c,select}".
struct DividerItem {
    uint32_t value = 0;
    uint32_t select = 0;
    bool braced = false;
};
DividerItem takeDividerItem(std::string& rest);

// The calibration base of a trim area: its middle for calibration kinds 1, 2 and 4, else the
// address and half of it.
uint32_t calibrationBase(uint32_t address, uint32_t size, uint32_t kind);

// What GetAreaData takes beside its out pointers.
struct BuildOptions {
    int package = 0;
    const uint16_t* words = nullptr;  // option words, may be null
    int optionBytes = 0;
    int funcMapSwitch = 0;
    int trimArgument = 0;
    int showMessages = 0;
    int flashLimit = 0;
    int convertToDip = 0;
};

// The three blocks of GetAreaData.
struct AreaBlocks {
    std::vector<uint8_t> ignoreMap, rcData, asic;
};

class DeviceImageApp {
public:
    // The folder holds the driver files, "Config.ini", "icpengine.ini" and the no-count marker;
    // the host folder is the host program's (its "SIP" folder holds the SIP driver).
    DeviceImageApp(std::string moduleFolder, std::string hostFolder);

    DeviceImageBuilder builder;
    int configShift = 0;
    std::string moduleFolder;
    std::string hostFolder;
    int descriptionVersion = 1;
    uint16_t toleranceAdjust[2] = {};
    TrimReports reports;
    uint8_t trimType = 0;
    int messagesOn = 0;
    bool noCountFilePresent = false;
    // The result code of the last InitialAreaInfo or GetAreaData (1 on success).
    int lastCode = 0;
    // Where error boxes and the dump go when messages are on (a message box unless replaced).
    std::function<void(const std::string&)> show;

    // The exports' work.
    int initialAreaInfo(std::string_view chip, int areaFlags, int showMessages, int multiIc, std::string_view deviceName);
    int getAreaData(const BuildOptions& options, AreaBlocks* blocks);
    // DebugProgspecINI without its message box: the report text and whether both lists are right;
    // codes, when given, receives each list's result (2 and 3 leave no report line).
    bool checkDescriptions(std::string* report, int codes[2] = nullptr);
    int debugProgspecIni();

    // The steps behind them.
    int readBody(std::string_view bodyLine, const plat::IniFile& ini, int areaFlags, int image, int multiIc,
                 std::string_view deviceName);
    int buildImage(OptionWords words, uint16_t optionBytes, int funcMapSwitch, int flashLimit, int trimArgument,
                   int package, int image);
    int readHircTrim(std::string_view line, uint32_t trimAddress, uint32_t trimSize, int image);
    int readMircTrim(std::string_view line, uint32_t trimAddress, uint32_t trimSize, int image);
    int readTemperatureTrim(std::string_view line);
    int buildHircData(OptionWords words, uint16_t optionBytes, int trimArgument, int image);
    int buildLircData(OptionWords words, uint16_t optionBytes, int trimArgument, int image);
    int buildMircData(OptionWords words, uint16_t optionBytes, int trimArgument, int image);
    // The selected package's pins in DIP numbering; the package's NewPinDef as it was goes to *kept.
    int convertPackageToDip(int package, std::vector<uint8_t>* kept);
    void restorePackagePins(int package, const std::vector<uint8_t>& kept);
    void updateSipWorkFile() const;

private:
    int checkKind(int kind, std::string* report);
    void showError(int code, std::string_view name);
    void dump() const;
};

}  // namespace ddfmaker
