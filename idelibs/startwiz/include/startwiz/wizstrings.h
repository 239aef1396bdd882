// The wizard's string table and its message routine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/msgbox.h"
#include "platform/strings.h"

namespace startwiz {

enum WizardStringId : uint32_t {
    IDS_FUSECFG_MISSING = 1,
    IDS_CHIPROSTER_MISSING = 2,
    IDS_OVERWRITE_PROJECT = 6,
    IDS_ICEPORT_MISSING = 7,
    IDS_GETPROC_FAILED = 8,
    IDS_CFG_NOT_FOUND = 11,
    IDS_C_MAIN_SOURCE = 12,
    IDS_ASM_MAIN_SOURCE = 13,
    IDS_TOOL_NO_LONG_INSTR = 19,
    IDS_ASM_MAIN_SOURCE_BANKED = 20,
    IDS_UNBONDED_NOTE = 21,
};

const plat::StringTable& WizardStrings();
// The user-interface language number the IDE set; it picks language-numbered documents.
int& UiLanguageNumber();
std::string WizardString(uint32_t id);

// A message box of the wizard with an OK button (or the buttons the flags name); the answer.
int WizardMessage(std::string_view text, uint32_t flags = plat::MB_OK, std::string_view caption = plat::kProductName);

} // namespace startwiz
