// The texts of the devices' and the manager's dialogs in the language the system selects, as
// their resources are chosen: Simplified Chinese on a Simplified Chinese system, English on any
// other (the Traditional Chinese resources carry the English texts).
#pragma once

#include <QString>

#include "platform/strings.h"

namespace periph {

inline QString DialogText(const char* english, const char* simplified) {
    const plat::StringRow row[] = {{0, english, nullptr, simplified}};
    return QString::fromStdString(plat::StringTable(row).Load(0));
}

} // namespace periph
