#include "shellapp/framestate.h"

#include "platform/strings.h"
#include "platform/text.h"
#include "shellapp/commands.h"
#include "shellapp/features.h"
#include "shellapp/idestrings.h"
#include "shellapp/oem.h"

namespace shellapp {

std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s) {
    // The rules alone: registered without a frame, whose handlers are then never called.
    static const idecore::CommandRegistry rules = [] {
        idecore::CommandRegistry r;
        RegisterFeatures(r, nullptr);
        return r;
    }();
    return rules.Rule(id, s);
}

std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s) {
    using namespace cmd;
    const bool connected = s.monitor.m_bConnected;
    switch (indicator) {
    case kIndLineCol:
        return plat::StrPrintf(IdeString(kIndLineCol).c_str(), s.cursorLine, s.cursorColumn);
    case kIndOvr:
        return s.overwriteMode ? std::string("OVR") : std::string();
    case kIndConnection: {
        std::string text = "DISCONNECT";
        if (connected) {
            switch (s.m_nConnectKind) {
            case 0: text = "LPT1"; break;
            case 1: text = "LPT2"; break;
            case 2: text = "USB"; break;
            case 4: text = "Tracewell"; break;
            case 5: text = "Tapbridge"; break;
            default: break;
            }
        }
        return s.ownBrand ? text : BrandText(text);
    }
    case kIndExecMode:
        return IdeString(s.m_nExecMode == 1 ? kIndExecMode : IDS_SIMULATION);
    case kIndPowerDown:
        return connected && (s.monitor.m_nUcStatus & 0x80) ? IdeString(kIndPowerDown) : std::string();
    case kIndEmu:
        if (!connected || !s.monitor.m_bRunning) return std::string();
        return IdeString(s.m_nExecMode == 1 ? kIndEmu : IDS_SIM);
    case kIndTrace:
        return connected && s.monitor.m_bPortBit3 ? IdeString(kIndTrace) : std::string();
    default:
        return std::nullopt;
    }
}

} // namespace shellapp
