// chiproster.so: the user's chip list for the new-project wizard and the IDE. Every export reads
// both files afresh from the folder that QXCommon gives, asked once when the library starts.
#include <QApplication>
#include <cstdlib>

#include "bodymanagerdlg.h"
#include "chiproster/roster.h"
#include "platform/export.h"
#include "platform/userdir.h"

namespace {

const chiproster::ChipRoster& Roster() {
    static const chiproster::ChipRoster roster(plat::QxCommonAppDataDir());
    return roster;
}

} // namespace

BL_EXPORT int CHIPROSTER_GetMCUSL7StringList(char** out) {
    if (!out) return 0;
    *out = chiproster::MakeStringList(Roster().Available().value_or(std::vector<std::string>()));
    return *out != nullptr;
}

BL_EXPORT int CHIPROSTER_GetMCUListString(char** out) {
    if (!out) return 0;
    *out = chiproster::MakeStringList(Roster().UserList());
    return *out != nullptr;
}

BL_EXPORT int CHIPROSTER_AddMCU(const char* name) { return name ? Roster().AddMcu(name) : 0; }

// The dialog runs inside the caller's application; a host without one has no screen to show it on.
BL_EXPORT int CHIPROSTER_BodyManager() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return 0;
    chiproster::CBodyManagerDlg dlg(Roster(), QApplication::activeWindow());
    dlg.exec();
    return 1;
}

BL_EXPORT void CHIPROSTER_FreeAPtr(void* block) { std::free(block); }
