/*
 * Paces parse engine work from idle calls, refreshing the active source and posting parse requests
 * at separate minimum intervals.
 */
#include "editorfeature/idle.h"

namespace shellapp {

bool IdleSchedule::OnIdle(uint32_t nowMs, const EditorSettings& editor) {
    if (m_bRecheckDocuments) {
        // Cleared before the call, so a recheck requested while this one runs is kept for the next
        // idle.
        m_bRecheckDocuments = false;
        client_.recheckDocuments();
    }
    // Without colouring or underlining the engine has nothing to show.
    if (!editor.macroColouring && !editor.inactiveColouring && editor.disableUnderline) return false;
    // False only peeks: results stay pending until the 150 ms step takes them.
    bool results = client_.newResults(false);
    bool queued = client_.workQueued();
    if (!results && !queued) return false;
    if (nowMs - last150_ >= 150) {
        if (results && client_.newResults(true)) client_.refreshActiveSource();
        last150_ = nowMs;
    }
    if (nowMs - last350_ >= 350) {
        if (queued && client_.bound()) client_.postParseRequest();
        last350_ = nowMs;
    }
    return true;
}

} // namespace shellapp
