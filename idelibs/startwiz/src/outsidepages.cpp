/*
 * Runs an outside program from a wizard page without blocking the event loop. Activating a page
 * hides the sheet, composes an OutsideRun and calls Start; the worker fills result_ and then
 * raises done_, while a timer polls that flag on the interface thread, joins the worker and passes
 * the result to Ended. Ended stores the source list in the project description and moves the sheet
 * on. StartNothing sends an empty result along the same path, so a page with nothing to run still
 * leaves through Ended.
 */
#include "outsidepages.h"

#include <QApplication>

#include <cstdlib>
#include <cstring>

#include "platform/paths.h"
#include "startwiz/oem.h"
#include "startwiz/wizstrings.h"
#include "step1.h"

namespace startwiz {

namespace {

constexpr const char* kNoSourceList = "Unable to find the voice template!";

std::string FindTmplpick() {
    const char* list = std::getenv("QXVOCBIN");
    for (const std::string& dir : plat::SplitPathList(list ? list : ""))
        if (auto found = plat::FindProgramNoCase(dir, "Tmplpick.exe")) return *found;
    return {};
}

} // namespace

COutsidePage::~COutsidePage() {
    // Destroying a joinable std::thread terminates the process, and the worker writes to members
    // of this page, so destruction waits until the program has ended.
    if (worker_.joinable()) worker_.join();
}

int COutsidePage::OnWizardNext() {
    Sheet()->EndFinish();
    return kStayOnPage;
}

void COutsidePage::HideSheet() {
    CWizTools* sheet = Sheet();
    // The geometry has to be taken before the move below, as ShowSheetAgain restores exactly this
    // rectangle.
    saved_ = sheet->geometry();
    // Hiding a modal sheet would end it; it becomes transparent, leaves the screen and takes no
    // input instead.
    sheet->setWindowOpacity(0.0);
    sheet->move(-32000, -32000);
    sheet->setEnabled(false);
}

void COutsidePage::ShowSheetAgain() {
    CWizTools* sheet = Sheet();
    sheet->setEnabled(true);
    sheet->setGeometry(saved_);
    sheet->setWindowOpacity(1.0);
}

void COutsidePage::Start(OutsideRun run, int successCode) {
    // An earlier worker must be finished before the flag and the result are reset, or it could
    // still write to them afterwards.
    if (worker_.joinable()) worker_.join();
    done_ = false;
    result_ = {};
    worker_ = std::thread([this, run = std::move(run), successCode] {
        result_ = RunOutsideProgram(run, successCode);
        // The flag is raised last because result_ has no lock of its own: Poll reads it only after
        // seeing done_, so the reverse order would let it read a half-written result.
        done_ = true;
    });
    // The timer is made once and reused when the page is activated again; a second connection
    // would call Poll twice per tick.
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
    }
    timer_->start(10);
}

void COutsidePage::StartNothing() {
    if (worker_.joinable()) worker_.join();
    result_ = {};
    // With the flag already set, the first tick delivers the empty result. Going through the timer
    // lets the event loop call Ended instead of calling it from inside the page's activation.
    done_ = true;
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
    }
    timer_->start(10);
}

void COutsidePage::Poll() {
    if (!done_) return;
    if (worker_.joinable()) worker_.join();
    // Stopped before Ended, which may show a message or change the page; further ticks during that
    // time would find done_ still set and deliver the result again.
    timer_->stop();
    Ended(result_);
}

void COutsidePage::TakeSourceList(const OutsideResult& r) {
    WizardProjectInfo* d = Sheet()->state.description;
    if (!d) return;
    char* list = nullptr;
    if (r.sourceList) {
        list = static_cast<char*>(std::malloc(r.sourceList->size()));
        // Copied by size and not as a C string, so zero bytes inside the list and the two closing
        // ones are kept.
        if (list) std::memcpy(list, r.sourceList->data(), r.sourceList->size());
    }
    SetText(d->fileList, list);
}

// ---------------------------------------------------------------- voice template

CStep6::CStep6() : COutsidePage(kVoicePage, "Voice Template") { setObjectName("CStep6"); }

void CStep6::OnSetActive() {
    WizardState& s = Sheet()->state;
    HideSheet();
    // With any other language the empty result becomes code 2 in TmplpickResult, and Ended cancels
    // the sheet.
    if (s.language != 1 && s.language != 2) return StartNothing();
    OutsideRun run;
    run.program = FindTmplpick();
    run.sourceListFile = SourceListFileOf(s.projectFolder);
    run.parameters = TmplpickParameters(s.chipName, ReadVoiceValue(s.chipName), s.projectFolder,
                                        GetIceConnectionKind(), s.language == 1 ? 0 : 1, run.sourceListFile);
    Start(std::move(run), 0);
}

void CStep6::Ended(const OutsideResult& r) {
    CWizTools* sheet = Sheet();
    int result = TmplpickResult(r);
    // Exit code 0 replaces the stored list even when none was delivered; that case shows the
    // message and then cancels with code 2. Exit code 1 brings the sheet back into view and
    // releases the list before going back a page.
    if (r.started && r.exitCode == 0) {
        TakeSourceList(r);
        if (!r.sourceList) WizardMessage(kNoSourceList);
    } else if (result == 1) {
        ShowSheetAgain();
        TakeSourceList({});
    }
    if (result == 0)
        sheet->PressNext();
    else if (result == 1)
        sheet->PressBack();
    else
        sheet->EndCancel();
}

// ---------------------------------------------------------------- Pinforge

CStep_Pinforge::CStep_Pinforge() : COutsidePage(20020, "Pinforge") { setObjectName("CStep_Pinforge"); }

void CStep_Pinforge::OnSetActive() {
    WizardState& s = Sheet()->state;
    HideSheet();
    OutsideRun run;
    if (!GetPinforgeExePath(run.program)) {
        WizardMessage("Can not find Pinforge.exe");
        return StartNothing();
    }
    // Installed for this system, the program carries no ".exe".
    if (auto found = plat::FindProgramNoCase(plat::DirOf(run.program), plat::FileNameOf(run.program)))
        run.program = *found;
    // The path is cut to 259 characters, and the shortened form is both stored in the state and
    // handed to the program, so the two agree.
    s.pinforgeConfig = (s.projectFolder + "/_Pinforge.ini").substr(0, 259);
    run.sourceListFile = SourceListFileOf(s.projectFolder);
    run.parameters =
        PinforgeParameters(s.chipName, s.projectFolder, s.projectName, run.sourceListFile, s.pinforgeConfig);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Start(std::move(run), 0);
}

void CStep_Pinforge::Ended(const OutsideResult& r) {
    // When the program path was not found, the page arrives here without having set the wait
    // cursor, so there may be none to restore.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    CWizTools* sheet = Sheet();
    if (r.started && r.exitCode == 0) {
        TakeSourceList(r);
        if (!r.sourceList) WizardMessage(kNoSourceList);
    }
    if (PinforgeResult(r) == 1)
        sheet->PressNext();
    else
        sheet->EndCancel();
}

} // namespace startwiz
