// The "Option Approval Sheet" drawn on one page of a printer or a PDF writer.
#pragma once

#include <string>
#include <vector>

class QPaintDevice;

namespace fuseprint {

// Draws the letterhead band, title, date, report lines (the "note" ones red) and the signature block; false when the
// device cannot be painted on.
bool PrintOptionPage(QPaintDevice& device, const std::vector<std::string>& reportLines, const std::string& date);

} // namespace fuseprint
