/*
 * Holds the state behind the programming window and runs the engine on a worker thread. Open loads
 * the image and works out which controls are enabled, Start launches the run, and the run's
 * reports come back through OnMessage. After construction the methods here take m_ whenever they
 * touch view_, and the window reads a copy through view(). Open has to come before Start, which
 * needs the loaded job. Calls that may block or show a box are made with the mutex released.
 */
#include "icpengine/dialog.h"

#include <chrono>

#include "icptext/icptext.h"
#include "platform/msgbox.h"

namespace icpengine {

namespace {

std::string T(const char* text) { return icptext::IcpLocalizeText(text); }

} // namespace

IcpDialogModel::IcpDialogModel(Engine& engine, std::string imagePath, std::string settingIni, DialogPower power)
    : engine_(engine), imagePath_(std::move(imagePath)), settingIni_(std::move(settingIni)), power_(std::move(power)) {
    view_.status = T("Press \"Start\" key to program");
}

IcpDialogModel::~IcpDialogModel() {
    // The worker's lambda holds this, so it has to end before the members go. Destroying a thread
    // that is still joinable would also terminate the process.
    if (worker_.joinable()) worker_.join();
}

bool IcpDialogModel::Open() {
    // Load is called without m_ held, because a message that reaches OnMessage meanwhile takes the
    // same mutex.
    if (!engine_.Load(imagePath_)) {
        std::lock_guard<std::mutex> g(m_);
        view_.status = T("Failed to open file");
        view_.startEnabled = view_.powerOnEnabled = view_.powerOffEnabled = false;
        view_.voltageEnabled = view_.lockEnabled = view_.dataLockEnabled = false;
        view_.warningVisible = false;
        return false;
    }
    loaded_ = true;
    const icpbody::IcpBody& b = *engine_.job.body;
    std::lock_guard<std::mutex> g(m_);
    if (!settingIni_.empty()) {
        const icptext::DialogChecks checks = icptext::ReadDialogChecks(settingIni_);
        if (checks.program) view_.startAtOnce = *checks.program;
        if (checks.power) view_.powerAfterRun = *checks.power;
    }
    const bool forcedLow = (engine_.args.options & 1) != 0;
    // Choice 1 is low voltage: forced by bit 0 of the options, or preselected when the part's
    // maximum is 3.6 or less. A maximum of 3.3 gives 1, and 5.5 gives 0 unless forced.
    view_.voltageChoice = forcedLow || (b.timeTable && b.timeTable->maxVoltage <= 3.6) ? 1 : 0;
    view_.voltageEnabled = !forcedLow && b.powerFlagsSet != 0;
    if (b.timeTableIndex == 22) view_.lowVoltageText = "1.5V";
    view_.startEnabled = true;
    view_.powerOnEnabled = view_.powerOffEnabled = false;
    const uint16_t cls = ClassCodeOf(b.programmingIndex, b.powerOnKey);
    if (cls == 12 || cls == 13) {
        view_.warningVisible = true;
        view_.warningText = T("Ensure that the programming target is the OTP MCU not OCDS EV");
    }
    view_.lockEnabled = true;
    view_.dataLockEnabled = engine_.job.data && b.protection[2] != 0;
    // Start copies dataLock to the engine, so a tick the user can no longer change must not stay
    // set.
    if (!view_.dataLockEnabled) view_.dataLock = false;
    return view_.startAtOnce;
}

bool IcpDialogModel::Start(std::function<void()> finished) {
    bool hirc = false;
    {
        std::lock_guard<std::mutex> g(m_);
        // The test and the setting of running share one lock, so two calls cannot both launch a
        // run.
        if (view_.running || !view_.startEnabled) return false;
        view_.running = true;
        view_.startEnabled = view_.quitEnabled = view_.powerOnEnabled = view_.powerOffEnabled = false;
        engine_.lowVoltage = view_.voltageChoice == 1;
        engine_.lockData = view_.dataLock;
        hirc = engine_.job.body->powerFlagsSet != 0;
    }
    // Assigning to a thread that is still joinable terminates the process. The join is made
    // outside the lock because an ending worker still takes m_ itself.
    if (worker_.joinable()) worker_.join();
    if (hirc) engine_.HircCheck();
    SaveSettings();
    worker_ = std::thread([this, finished = std::move(finished)] {
        const bool ok = engine_.Run() == 1;
        bool powerAfter = false;
        {
            std::lock_guard<std::mutex> g(m_);
            // The buttons come back before running is cleared, so Start and Quit go on refusing
            // through the pause and the power-on below.
            view_.startEnabled = view_.quitEnabled = true;
            view_.powerOnEnabled = view_.powerOffEnabled = ok;
            powerAfter = ok && view_.powerAfterRun;
        }
        if (powerAfter) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            // PowerOn locks m_ itself, so it may not be called inside the block above.
            PowerOn();
        }
        succeeded_ = ok;
        {
            std::lock_guard<std::mutex> g(m_);
            view_.running = false;
        }
        // This runs on the worker thread, so the callback must not call Finish directly: that
        // would join the thread from within itself.
        if (finished) finished();
    });
    return true;
}

bool IcpDialogModel::Finish() {
    // The join comes before the read, so succeeded_ is the result of the ended run.
    if (worker_.joinable()) worker_.join();
    return succeeded_;
}

bool IcpDialogModel::Quit() {
    {
        std::lock_guard<std::mutex> g(m_);
        if (!view_.quitEnabled || view_.running) return false;
    }
    // With running already false the worker may still be in its finished callback, so it is waited
    // for.
    if (worker_.joinable()) worker_.join();
    SaveSettings();
    return true;
}

void IcpDialogModel::PowerOn() {
    double volts = 5.0;
    {
        std::lock_guard<std::mutex> g(m_);
        volts = view_.voltageChoice == 1 ? 3.0 : 5.0;
    }
    if (!power_.powerOn) {
        plat::MessageBox(T("LoadLibrary iceport.dll failed"), "ICP", plat::MB_OK);
        return;
    }
    const bool ok = power_.powerOn(volts) != 0;
    std::lock_guard<std::mutex> g(m_);
    view_.status = T(ok ? "Power On Success" : "Setting Power Failed");
}

void IcpDialogModel::PowerOff() {
    if (!power_.powerOff) {
        plat::MessageBox(T("LoadLibrary iceport.dll failed"), "ICP", plat::MB_OK);
        return;
    }
    const bool ok = power_.powerOff() != 0;
    std::lock_guard<std::mutex> g(m_);
    view_.status = T(ok ? "Power Off Success" : "Setting Power Failed");
}

void IcpDialogModel::ChooseVoltage(int choice) {
    std::lock_guard<std::mutex> g(m_);
    if (view_.voltageEnabled && !view_.running) view_.voltageChoice = choice ? 1 : 0;
}

void IcpDialogModel::OnMessage(uint32_t code, const std::string* text, int value) {
    std::lock_guard<std::mutex> g(m_);
    switch (code) {
    case icptext::kReportStatus:
    case icptext::kReportError:
        // A null text leaves the earlier status standing.
        if (text) view_.status = *text;
        break;
    case kProgressRange: view_.rangeEnd = value; break;
    case kProgressPosition: view_.position = value; break;
    default: break;
    }
}

IcpDialogModel::View IcpDialogModel::view() const {
    std::lock_guard<std::mutex> g(m_);
    return view_;
}

void IcpDialogModel::SaveSettings() {
    bool program = false, power = false;
    {
        std::lock_guard<std::mutex> g(m_);
        program = view_.startAtOnce;
        power = view_.powerAfterRun;
    }
    // The flags were copied under the lock so that the file is written without holding up the
    // worker's messages.
    if (!settingIni_.empty()) icptext::WriteDialogChecks(settingIni_, program, power);
}

} // namespace icpengine
