#include "shellapp/framestate.h"

#include "shellapp/features.h"

namespace shellapp {

// The rules alone: registered without a frame, whose handlers are then never called.
static const idecore::CommandRegistry& Rules() {
    static const idecore::CommandRegistry rules = [] {
        idecore::CommandRegistry r;
        RegisterFeatures(r, nullptr);
        return r;
    }();
    return rules;
}

std::optional<CommandUi> FrameCommandUi(uint32_t id, const FrameState& s) { return Rules().Rule(id, s); }

std::optional<std::string> IndicatorText(uint32_t indicator, const FrameState& s) {
    return Rules().IndicatorText(indicator, s);
}

} // namespace shellapp
