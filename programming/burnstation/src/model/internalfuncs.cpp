/*
 * Keeps the state behind a page of two-way switches and action buttons and decides which of them
 * can be used. A table row ties two control ids to one slot of values, so Choose turns a clicked
 * id into a 0 or 1 there, and Enabled reads the same slot to grey controls out. Choosing write
 * protection or trim can change or refuse the other setting. A separate access code check sets
 * z500.
 */
#include "burnstation/internalfuncs.h"

#include <algorithm>
#include <cctype>

#include "burnstation/app.h"
#include "burnstation/uiservices.h"
#include "platform/msgbox.h"

namespace burnstation {

// The row order is part of the logic: a row's position is its index in values and is compared with
// constants such as kTrimIc and kOptionRange. Moving a row without its constant would apply the
// wrong rule. The last number is the starting value; the -1 of the trim row keeps both its
// controls disabled until something else sets it.
const std::array<CInternalFunctionsDlg::GroupInfo, CInternalFunctionsDlg::kGroupCount> CInternalFunctionsDlg::kGroups = {{
    {"Detect Writer && Connect", 1197, 1199, "Auto", "Non Auto", 0},
    {"Range Selection Mode of PROM", 1202, 1281, "By Page", "By Lock Def.", 0},
    {"S/W Mode", 1262, 1263, "Release", "Debug", 0},
    {"IC Detect Functiion", 1264, 1265, "Open", "Close", 0},
    {"Power Down Between Smart Op", 1266, 1267, "Disable", "Enable", 0},
    {"Programming Mode", 1271, 1272, "Parallel", "Serial", 0},
    {"Write IC Protection Area", 1424, 1425, "No~~", "Write IT!", 0},
    {"Package Selection", 1426, 1427, "Open", "Close", 0},
    {"To Modify Option?", 1433, 1434, "No", "Yes", 0},
    {"Option Range Display Switch", 1435, 1436, "00H~0FH", "Full Range", 0},
    {"Write Identify", 1439, 1440, "No", "Yes", 1},
    {"IC Lock Detection mechanism", 1441, 1442, "OFF", "ON", 1},
    {"Check ID", 1502, 1503, "Open", "Close", 0},
    {"LDO trim RCode", 1443, 1444, "No", "Yes", 0},
    {"TRIM IC", 1422, 1423, "No", "Yes", -1},
}};

CInternalFunctionsDlg::CInternalFunctionsDlg(CProgrammerApp& app) : app_(app) {
    for (size_t i = 0; i < kGroups.size(); ++i) values[i] = kGroups[i].initial;
}

// A control found in a group is judged by that group's rule; an id in no group is tried as an
// action button. Ids known to neither are enabled.
bool CInternalFunctionsDlg::Enabled(int control) const {
    for (size_t g = 0; g < kGroups.size(); ++g) {
        if (control != kGroups[g].first && control != kGroups[g].second) continue;
        const int v = values[g];
        switch (g) {
        case kWriteProtection: return v != 2 && v != 3;
        case kTrimIc: return v != -1;
        case kIcDetect:
        case kPowerDown: return v != 2;
        case kProgrammingMode:
            // The first control needs mode 0 or 2 and the second mode 1 or 2, so programmingModes
            // 1 leaves just the serial choice and 2 leaves both open.
            return control == kGroups[g].first ? programmingModes == 0 || programmingModes == 2
                                               : programmingModes == 1 || programmingModes == 2;
        case kOptionRange:
        // The short range 00H~0FH already shows 16 options, so with 16 or fewer there is nothing
        // to switch between.
        case kWriteIdentify: return optionCount > 16;
        default: return true;
        }
    }
    auto offered = [&](Action a) { return std::find(actions.begin(), actions.end(), a) != actions.end(); };
    switch (control) {
    case kCtlImport: return dspAvailable && offered(kImportDsp);
    case kCtlSaveBin: return dspAvailable && offered(kSaveBin);
    case kCtlExamine: return offered(kExamine);
    case kCtlStartUp: return offered(kStartUp);
    case kCtlModifyParams: return offered(kModifyParams);
    case kCtlModifyVoltage: return offered(kModifyVoltage);
    default: return true;
    }
}

// Returns the id of the control that ends up selected, which can differ from the one clicked: a
// refused trim choice of 0 comes back as the second control. An id outside the groups is returned
// unchanged.
int CInternalFunctionsDlg::Choose(int control) {
    for (size_t g = 0; g < kGroups.size(); ++g) {
        if (control != kGroups[g].first && control != kGroups[g].second) continue;
        values[g] = control == kGroups[g].first ? 0 : 1;
        if (g == kWriteProtection && values[g] == 1) {
            // Writing the protection area over a program that already holds bits there would
            // burn both: the user may have the area cleared first.
            bool used = false;
            // Without a programWord callback no word can be looked up, used stays false and the
            // user is not asked.
            for (const auto& [word, mask] : protectedArea)
                if (programWord && (programWord(word) & mask)) used = true;
            if (used &&
                HookedMessageBox(app_,
                                 app_.TranslateText("Enabling the write protection function may cause the protected area "
                                                    "to be overlapped and burned. Click 'yes' to clear the contents of "
                                                    "the protected area?"),
                                 app_.TranslateText("Warning"), plat::MB_OKCANCEL) == plat::IDOK)
                clearProtectedArea = true;
        } else if (g == kWriteProtection) {
            // Trim value 0 needs the protection area written, so giving up that area moves trim to
            // 1. A trim of -1 is unavailable and stays so.
            if (values[kTrimIc] != -1) values[kTrimIc] = 1;
            clearProtectedArea = false;
        } else if (g == kTrimIc && values[g] == 0 && values[kWriteProtection] != 1) {
            // The manual trim writes into the protection area: it needs that area written.
            app_.ShowMessageById(32875, "Error", true);
            values[g] = 1;
        }
        return values[g] == 0 ? kGroups[g].first : kGroups[g].second;
    }
    return control;
}

// The form is two capitals, a dot and three digits, such as "AB.123". The cast to unsigned char is
// needed because the ctype functions are undefined for negative values.
bool CInternalFunctionsDlg::ValidAccessCode() const {
    const std::string& c = accessCode;
    if (c.size() != 6 || c[2] != '.') return false;
    for (size_t i = 0; i < 6; ++i) {
        const unsigned char ch = static_cast<unsigned char>(c[i]);
        if (i < 2 ? !std::isupper(ch) : i > 2 && !std::isdigit(ch)) return false;
    }
    return true;
}

bool CInternalFunctionsDlg::OnZ500(const std::string& typed) {
    // A wrong entry also clears a z500 set earlier, and a malformed accessCode cannot be matched
    // even by typing it exactly.
    z500 = ValidAccessCode() && typed == accessCode;
    return z500;
}

bool CInternalFunctionsDlg::MasksAccessText(const std::string& typed) const {
    return typed.size() == 1 && !accessCode.empty() && typed[0] == accessCode[0];
}

}  // namespace burnstation
