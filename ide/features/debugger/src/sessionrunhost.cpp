/*
 * Carries out what the run controller asks of its surroundings by passing each request to the
 * session, the target connection, the status monitor or the panes. The little it owns is the
 * auto-step timer and the speed dialog that appears with it. Timer ticks go back into the run
 * controller, and closing the dialog comes back as a posted stop command. Source marks and
 * indicators go through the session's host object, and the objects given to the constructor must
 * outlive this one.
 */
#include "debuggerfeature/sessionrunhost.h"

#include <QApplication>

#include <chrono>
#include <thread>

#include "builddriver/buildenv.h"
#include "builddriver/chipservices.h"
#include "chipinfo/chipinfo.h"
#include "core/services.h"
#include "debuggerfeature/debughost.h"
#include "debuggerfeature/panerefresher.h"
#include "debuggerfeature/sessioncontext.h"
#include "debuggerfeature/statusmonitor.h"
#include "debuggerfeature/targetconnection.h"
#include "editor/textbuffer.h"
#include "platform/fs.h"
#include "platform/strings.h"
#include "project/project.h"
#include "shellapp/commands.h"
#include "shelllib/consolelink.h"
#include "taskfile/taskfile.h"

namespace shellapp {

namespace {
// The value of kCmdStop is repeated in targetconnection.cpp, so a change has to be made in both
// places.
constexpr uint32_t kCmdBuild = 32796, kCmdStop = 32804;
} // namespace

SessionRunHost::SessionRunHost(SessionContext& session, TargetConnection& connection, StatusMonitor& monitor,
                               PaneRefresher& panes)
    : session_(session), connection_(connection), monitor_(monitor), panes_(panes) {
    // With the session object as context, Qt drops the connection when that object is destroyed,
    // and no tick reaches a dead session.
    QObject::connect(&autoStepTimer_, &QTimer::timeout, &session_.SessionObject(),
                     [this] { session_.Run().OnAutoStepTick(); });
}

// Fetched at each call and not kept, because the machine object is replaced when the execution
// mode changes.
hw::CMachine* SessionRunHost::Target() { return session_.Target(); }
const debugger::CDebugInfo* SessionRunHost::DebugInfo() { return &session_.Info(); }
debugger::RunChipFacts SessionRunHost::Chip() { return session_.Chip(); }
debugger::CBreakpoint* SessionRunHost::Breakpoints() { return session_.Breakpoints(); }
debugger::CTraces* SessionRunHost::Traces() { return session_.Traces(); }
// This is the kind stored in the settings; VerifyRomCache asks the machine itself instead.
int32_t SessionRunHost::ConnectionKind() { return connection_.ConnectionKind(); }
int32_t SessionRunHost::ExecMode() { return connection_.ExecMode(); }

int SessionRunHost::MessageId(uint32_t id, uint32_t flags, std::initializer_list<plat::MsgArg> args) {
    return session_.MessageId(id, flags, args);
}

void SessionRunHost::PaneRefresh(uint32_t mask, int32_t lParam, bool post) {
    panes_.PaneRefresh(mask, lParam, post);
}
void SessionRunHost::ResetTrace() { session_.ResetTrace(); }
void SessionRunHost::ResetProgramPane() { panes_.ResetProgramPane(); }
void SessionRunHost::ResetCycleCount() { panes_.ResetCycleCount(); }
// True also where no LCD link is needed: another kind of connection, the simulator, or a chip
// without LCD. False means the link could not be set up.
bool SessionRunHost::InitLcdLink() { return connection_.InitLcdLink(); }
void SessionRunHost::DeInitLcdLink() { connection_.DeInitLcdLink(); }
void SessionRunHost::ConnectionLost() { connection_.ConnectionLost(); }
// Does nothing while a connection attempt is under way, and asks the user nothing.
void SessionRunHost::Reconnect() { connection_.Reconnect(); }
// Selects the current mode anew, so a machine pointer fetched earlier must be fetched again.
void SessionRunHost::RebindTarget() { connection_.RebindTarget(); }
bool SessionRunHost::FrameAlive() { return session_.Alive(); }
void SessionRunHost::SendCommand(uint32_t id, bool post) { session_.SendCommand(id, post); }
void SessionRunHost::RunEnded() { session_.Console().OnRunEnded(); }
// Has to come at every run, since this is where the simulator engine is asked to announce its
// stop.
void SessionRunHost::RunStarting() { monitor_.RunStarting(); }
// Returns at once; the work is posted and put off by 200 ms at a time while a build or another
// hardware user is busy.
void SessionRunHost::EmulatorPresent() { monitor_.EmulatorPresent(); }

// The result is a copy, so later changes to the project do not reach it. Without a project the
// default options go back and present is not set.
debugger::RunProjectOptions SessionRunHost::Project() {
    debugger::RunProjectOptions o;
    project::CQXIdeProject* p = session_.CurrentProject();
    if (!p) return o;
    o.present = true;
    o.isDefault = p->m_bDefault != 0;
    o.standAlone = p->m_bStandAlone != 0;
    o.enterDebugModeAfterBuild = p->m_bEnterDebugModeAfterBuild != 0;
    o.detectStackOverflow = p->m_bDetectStackOverflow != 0;
    o.ignoreChangeWhenDebugging = p->m_bIgnoreChangeWhenDebugging != 0;
    o.steppingCmd = p->m_nSteppingCmd;
    o.buildMode = p->m_nBuildMode;
    o.crossToolVendor = p->m_nCrossToolVendor;
    o.runToMainAfterBuild = p->m_bRunToMainAfterBuild != 0;
    return o;
}

// Changes the open project's fields only; without a project the call has no effect.
void SessionRunHost::SetBuildOptions(bool standAlone, bool enterDebugModeAfterBuild) {
    if (project::CQXIdeProject* p = session_.CurrentProject()) {
        p->m_bStandAlone = standAlone;
        p->m_bEnterDebugModeAfterBuild = enterDebugModeAfterBuild;
    }
}

void SessionRunHost::Beep() { QApplication::beep(); }

void SessionRunHost::SetStatusText(const std::string& text) {
    session_.Services().statusBar->SetStatusText(QString::fromStdString(text));
}

// An empty text is what switches the indicator off.
void SessionRunHost::ShowResetIndicator(bool on) {
    session_.Host().SetIndicatorText(cmd::kIndReset, on ? QStringLiteral("Reset") : QString());
}

void SessionRunHost::Build() { session_.Services().window->RunCommand(kCmdBuild); }

bool SessionRunHost::CheckSourcesChanged() {
    return session_.Host().SourcesChangedSinceBuild();
}

// Loads the built task file into the target. A missing target, project or file, a parse error and
// a refused download all give false alike.
bool SessionRunHost::DownloadTask() {
    hw::CMachine* m = session_.Target();
    project::CQXIdeProject* p = session_.CurrentProject();
    if (!m || !p) return false;
    auto bytes = plat::ReadFileBytes(build::ExistingCase(p->GetOutputFilePath("TSK")));
    taskfile::Task task;
    // The test of bytes must come first, as Parse dereferences it.
    if (!bytes || taskfile::Parse(*bytes, &task) != taskfile::Field::None) return false;
    // The length passed is half of task.size: 8192 becomes 4096.
    return m->DownloadCode(static_cast<int32_t>(task.size / 2), task.image.data()) != 0;
}

bool SessionRunHost::GotoSourceLine(const std::string& path, int line, bool) {
    return session_.Host().ShowCurrentLine(path, line);
}

void SessionRunHost::ClearLineMarksAll(uint32_t flags) {
    session_.Host().ClearLineMarks(flags);
}

// Takes away the current-line mark only; breakpoint marks in the same source stay.
void SessionRunHost::ClearLineMarksOf(const std::string& path) {
    session_.Host().ClearLineMarksOf(path, editor::LineMarkCurrent);
}

bool SessionRunHost::MarkBreakLine(const std::string& path, int, int line) {
    return session_.Host().AddLineMark(path, editor::LineMarkBreakpoint, line);
}

void SessionRunHost::ClearBreakLine(const std::string& path, int line) {
    session_.Host().RemoveLineMark(path, editor::LineMarkBreakpoint, line);
}

bool SessionRunHost::FileExists(const std::string& path) { return plat::FileExists(path); }

std::optional<int> SessionRunHost::CurrentMarkLine(const std::string& path) {
    return session_.Host().LineWithMark(path, editor::LineMarkCurrent);
}

void SessionRunHost::CaretLine(std::string* path, int* line) {
    session_.Host().CaretLine(path, line);
}

void SessionRunHost::ShowProgramCounter(uint16_t pc) {
    // While disconnected the indicator keeps its last text; ClearProgramCounter empties it.
    if (!session_.Run().monitor.connected) return;
    // The address of the instruction that runs next, as Disassembly marks it.
    session_.Host().SetIndicatorText(cmd::kIndPc, QString::fromStdString(plat::StrPrintf("PC=%04XH", pc)));
}

// Redraws nothing itself, it only raises the panes' stop counter.
void SessionRunHost::RefreshRamViews() { ++panes_.stops; }

void SessionRunHost::ClearProgramCounter() { session_.Host().SetIndicatorText(cmd::kIndPc, QString()); }

// May handle several events, or none: the limit is about 1 ms of time, not a number. As in
// PumpMessages, handlers run inside the call and can step, stop or close the window, so state read
// before it may be stale afterwards.
void SessionRunHost::PumpOneMessage() { QApplication::processEvents(QEventLoop::AllEvents, 1); }

void SessionRunHost::PumpMessages() { QApplication::processEvents(QEventLoop::AllEvents, 20); }

uint32_t SessionRunHost::TickCount() { return session_.Host().TickCount(); }

// Blocks the calling thread without handling events.
void SessionRunHost::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Qt stacks override cursors, so each call with true needs exactly one with false.
void SessionRunHost::WaitCursor(bool on) {
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool SessionRunHost::StartAutoStepTimer(uint32_t ms) {
    // Starting a running timer restarts it with the new period.
    autoStepTimer_.start(static_cast<int>(ms));
    if (!autoStepTimer_.isActive()) return false;
    // A repeated start keeps the dialog already on screen.
    if (!stepSpeed_) {
        // The stop is posted, so the dialog's reject returns before the command is handled.
        stepSpeed_ = new CStepSpeedDialog(
            session_.Window(), [this](uint32_t period) { autoStepTimer_.start(static_cast<int>(period)); },
            [this] { session_.SendCommand(kCmdStop, true); });
        stepSpeed_->setAttribute(Qt::WA_DeleteOnClose);
        stepSpeed_->show();
    }
    return true;
}

// Can be called with no dialog open. Deletion is deferred because the dialog may still be handling
// an event of its own, and the pointer is cleared at once so the next start makes a new dialog.
void SessionRunHost::StopAutoStepTimer() {
    autoStepTimer_.stop();
    if (stepSpeed_) {
        stepSpeed_->hide();
        stepSpeed_->deleteLater();
        stepSpeed_ = nullptr;
    }
}

void SessionRunHost::VerifyRomCache() {
    hw::CMachine* m = session_.Target();
    if (!m || m->GetConnectionKind() != hw::kKindOnChipDebug) return;
    // One reader of the cached code serves both the memory check and the panes' hook. It captures
    // this, so it must not be kept beyond the host's life.
    const auto cached = [this](int words, uint16_t* data) { return connection_.CopyCachedCode(words, data); };
    session_.Memory().VerifyRomCache(true, cached);
    if (panes_.onRomCacheCheck) panes_.onRomCacheCheck(cached);
}

bool SessionRunHost::ProgramCodeEncoded() { return build::EncodeDllExists(session_.BuildChip().m_sMcuName); }

// The words are decoded in the caller's buffer, by the name of the build chip, as in
// ProgramCodeEncoded.
void SessionRunHost::DecodeProgramCode(uint16_t* words, int count) {
    build::DecodeProgramCode(session_.BuildChip().m_sMcuName, words, count);
}

} // namespace shellapp
