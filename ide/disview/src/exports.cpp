// disview.so: the five entries of the disassembly library. The host hands over its chip and debug
// information and its image decoder, then works on the documents that GetDisview makes.
#include <new>

#include "disview/disview.h"
#include "platform/export.h"

BL_EXPORT debugger::CDebugInfo* SetDebugInfo(debugger::CDebugInfo* info) { return disview::SetDebugInfo(info); }

BL_EXPORT const chipinfo::CChipInfo* SetChipInfo(const chipinfo::CChipInfo* info) { return disview::SetChipInfo(info); }

BL_EXPORT disview::NeedToEncodeFn SetFntNeedToEncode(disview::NeedToEncodeFn fn) { return disview::SetFntNeedToEncode(fn); }

BL_EXPORT disview::DecodeFn SetFntDecode(disview::DecodeFn fn) { return disview::SetFntDecode(fn); }

// A new document after its OnNewDocument, or null without the memory for it; the host deletes it.
BL_EXPORT disview::CDisview* GetDisview() {
    try {
        return disview::GetDisview().release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
