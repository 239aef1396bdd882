/*
 * Builds the debug option page of the project settings and moves its values between the project,
 * the running session and the controls. DebugOptionsOf gathers the values, the page shows them,
 * Values() reads them back, and ApplyDebugOptions stores them in the project and tells the
 * session. When another chip is chosen, ChipChosen changes which boxes and modes the page offers.
 * Controls are found by their numeric id, kept as the object name, so ids must be unique within
 * the page.
 */
#include "debuggerfeature/debugoptionpage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chipinfo/chipinfo.h"
#include "core/framestate.h"
#include "core/services.h"
#include "machine/machine.h"
#include "machine/iceport.h"
#include "platform/msgbox.h"
#include "platform/strings.h"
#include "project/project.h"
#include "debuggerfeature/adapters.h"
#include "debuggerfeature/debugsession.h"
#include "shellapp/idemsgbox.h"

namespace shellapp {

namespace {

// The trace-field boxes and the switch each one keeps (the switch is the id less 1102).
struct TraceFieldBox {
    int id;
    const char* text;
};
// The ids are not consecutive: 1105 keeps switch 3 and 1110 keeps switch 8. Switches 4 to 7 have
// no box, so the page passes them through unchanged.
constexpr TraceFieldBox kTraceFields[] = {
    {1102, "program counter (&PC)"},         {1103, "machine code (&CODE)"},
    {1104, "deassembled instruction (&INSTR)"}, {1105, "execution data (&DATA)"},
    {1110, "file, line number (&FILE-LINE)"}, {1111, "source line (S&OURCE)"},
};
constexpr int kFirstTraceField = 1102;
constexpr int kInstructionField = 1104, kDataField = 1105;

// The connection radios by connection index.
constexpr int kConnectionIds[] = {1132, 1133, 1134, 1135, 1200, 1259};
constexpr int kEmulation = 1139, kSimulation = 1137, kStepInto = 1101, kStepOver = 1112;
constexpr int kStackOverflow = 1143, kVariableValue = 1018, kHexDisplay = 1019, kEeprom = 1274, kVoice = 1352;
constexpr int kRunToMain = 1319, kIgnoreChanges = 1355;

QString Id(int id) { return QString::number(id); }

template <typename W>
W* Make(int id, const char* text, QWidget* parent) {
    auto* w = new W(QString::fromUtf8(text), parent);
    // The object name is what Check() and Radio() search for; a control made without it would not
    // be found.
    w->setObjectName(Id(id));
    return w;
}

} // namespace

namespace {

class DebugOptions final : public idecore::DebugOptionsService {
public:
    DebugOptions(const idecore::FrameServices* services, QObject* window) : services_(services), window_(window) {}

    DebugOptionValues DebugOptionsOf(const project::CQXIdeProject& p, const chipinfo::CChipInfo& chip) override {
        DebugOptionValues v = DebugOptionValues::From(p, chip);
        // The project's values come first and the frame's then replace the mode, connection and
        // brand. Without a frame the project's values stand.
        if (services_->frame) {
            const idecore::FrameState frame = services_->frame->State();
            v.execMode = frame.m_nExecMode;
            v.connection = frame.m_nConnectKind;
            v.ownBrand = frame.ownBrand;
            if (DebugSession* s = DebugSession::Of(window_)) {
                // The trace type is read from the hardware, so it needs both a machine and a
                // connected monitor; otherwise the earlier value is kept.
                if (hw::CMachine* m = s->Target(); m && s->Run().monitor.connected) v.traceType = m->ReadTraceType();
                if (v.connection == 2 && s->Connection().Link())
                    v.cableVersion = s->Connection().Link()->CableVersion();
            }
        }
        // Has to come after the frame's mode is copied, or a chip without simulation could open in
        // simulation mode.
        if (!v.simulationAvailable) v.execMode = 1;
        return v;
    }

    QWidget* MakeDebugOptionPage(const DebugOptionValues& values, QWidget* sheet) override {
        return new CDebugOptionPage(values, sheet);
    }

    void ChipChosen(QWidget* widget, const chipinfo::CChipInfo& chip, bool simulationOffered, bool opening) override {
        // Other widgets are accepted and ignored here, whereas DebugOptionPageValues casts without
        // a test and must be given this page.
        auto* page = dynamic_cast<CDebugOptionPage*>(widget);
        if (!page) return;
        const bool eeprom = (chip.m_nEepromKind == 0 || chip.m_nEepromKind == 1) &&
                            (chip.m_nEepromSize != 0 || chip.m_nEmulatedEeprom != 0);
        // Voice data goes through the adapter that drives the external flash.
        bool kind3 = false;
        if (services_ && services_->frame) kind3 = services_->frame->State().debugTargetKind == 4;
        if (DebugSession* s = DebugSession::Of(window_))
            kind3 = kind3 || CProbeflash::The().IsAdapterKind3(s->Connection().AdapterVendorId(),
                                                               s->Connection().AdapterProductId());
        // The EEPROM counts as emulated only when the chip has no real one: size 0 with an
        // emulated size of 64 is emulated, size 256 is real whatever the emulated size. Voice
        // needs both a flash value and a suitable adapter.
        page->SetChipMemories(eeprom, eeprom && chip.m_nEepromSize == 0, chip.m_nFlashValue2 != 0 && kind3);
        // On opening, the mode already selected is kept if simulation is offered. A later change
        // of chip goes back to emulation in either case.
        if (opening) page->OfferSimulation(simulationOffered);
        else page->SetSimulationAvailable(simulationOffered);
    }

    DebugOptionValues DebugOptionPageValues(QWidget* page) override {
        return static_cast<CDebugOptionPage*>(page)->Values();
    }

    void ApplyDebugOptions(project::CQXIdeProject* p, const DebugOptionValues& before,
                           const DebugOptionValues& after) override {
        if (!p || p->m_bDefault) return;
        QWidget* window = services_->window ? services_->window->Window() : nullptr;
        DebugSession* s = DebugSession::Of(window_);
        // The warning compares with the frame's mode and not with the page's earlier values.
        // Without a frame emulation is assumed, so choosing simulation still warns.
        const int32_t execMode = services_->frame ? services_->frame->State().m_nExecMode : 1;
        if (after.execMode == 0 && execMode == 1)
            IdeMessageBox(window, "Warning! Simulator cannot be used to release .COD!", plat::MB_OK | plat::MB_ICONINFORMATION);
        // Stored before the session is tested, so the project keeps the options even when there is
        // no session to update.
        after.StoreInto(*p);
        if (!s) return;
        // A change of the hexadecimal display needs a wider refresh mask than the trace panes
        // alone, since it alters how values are written.
        s->PaneRefresh(before.displayHexValue != after.displayHexValue ? 0x18 : debugger::kPaneTrace, 0, true);
        if (after.execMode != before.execMode) s->Connection().ChangeExecMode(after.execMode);
    }

private:
    const idecore::FrameServices* services_;
    QObject* window_;
};

} // namespace

std::unique_ptr<idecore::DebugOptionsService> MakeDebugOptionsService(const idecore::FrameServices* services,
                                                                      QObject* window) {
    return std::make_unique<DebugOptions>(services, window);
}

// Creates all the controls first and sets their states afterwards, because Check() and Radio()
// find only controls that already hang below the page.
CDebugOptionPage::CDebugOptionPage(const DebugOptionValues& values, QWidget* parent)
    : QWidget(parent), values_(values) {
    setObjectName("DebugOptionPage");
    auto* stepping = new QGroupBox("Auto Stepping Command", this);
    auto* stepLayout = new QHBoxLayout(stepping);
    auto* into = Make<QRadioButton>(kStepInto, "Step I&nto", stepping);
    auto* over = Make<QRadioButton>(kStepOver, "Step O&ver", stepping);
    stepLayout->addWidget(into);
    stepLayout->addWidget(over);
    (values.steppingCmd ? over : into)->setChecked(true);

    auto* general = new QGroupBox(this);
    auto* generalLayout = new QVBoxLayout(general);
    const std::pair<int, const char*> boxes[] = {
        {kStackOverflow, "Detect &Stack Overflow"},  {kVariableValue, "Display variable value when debugging"},
        {kHexDisplay, "&Hexadecimal display"},       {kEeprom, "Download EEPROM data"},
        {kVoice, "Download Voice data"},             {kRunToMain, "Run to main() after build"},
        {kIgnoreChanges, "Ignore project changes when debugging"},
    };
    for (auto [id, text] : boxes) generalLayout->addWidget(Make<QCheckBox>(id, text, general));
    // The result of Check() is used without a null test, so each id named here must also be in the
    // table above.
    Check(kStackOverflow)->setChecked(values.detectStackOverflow != 0);
    Check(kVariableValue)->setChecked(values.displayVariableValue != 0);
    Check(kHexDisplay)->setChecked(values.displayHexValue != 0);
    Check(kEeprom)->setChecked(values.downloadEeprom != 0);
    Check(kVoice)->setChecked(values.downloadVoice != 0);
    Check(kRunToMain)->setChecked(values.runToMainAfterBuild != 0);
    Check(kIgnoreChanges)->setChecked(values.ignoreChangeWhenDebugging != 0);

    traceGroup_ = new QGroupBox("Trace Record Fields", this);
    auto* traceLayout = new QVBoxLayout(traceGroup_);
    for (const TraceFieldBox& f : kTraceFields) traceLayout->addWidget(Make<QCheckBox>(f.id, f.text, traceGroup_));

    connectionGroup_ = new QGroupBox("Connection Port", this);
    auto* connectionLayout = new QVBoxLayout(connectionGroup_);
    // Runs parallel to kConnectionIds: the position in both arrays is the connection kind, so
    // entries must be added or moved in both together.
    const char* const connectionTexts[] = {"LPT&1", "LPT&2", "USB2&LPT", "None", "Tracewell ICE", "Tapbridge"};
    for (int i = 0; i < 6; ++i) {
        auto* r = Make<QRadioButton>(kConnectionIds[i], connectionTexts[i], connectionGroup_);
        // The connection is chosen when the IDE connects: the page only shows it.
        r->setEnabled(false);
        connectionLayout->addWidget(r);
    }

    modeGroup_ = new QGroupBox("Mode", this);
    modeGroup_->setObjectName("1260");
    auto* modeLayout = new QHBoxLayout(modeGroup_);
    auto* emulation = Make<QRadioButton>(kEmulation, "Emulation", modeGroup_);
    auto* simulation = Make<QRadioButton>(kSimulation, "Simulation", modeGroup_);
    modeLayout->addWidget(emulation);
    modeLayout->addWidget(simulation);

    auto* left = new QVBoxLayout;
    left->addWidget(stepping);
    left->addWidget(general);
    left->addWidget(modeGroup_);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(traceGroup_);
    right->addWidget(connectionGroup_);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    // Opening: the mode, the connection and the trace fields.
    if (!values.simulationAvailable) simulation->setEnabled(false);
    (values.execMode == 1 ? emulation : simulation)->setChecked(true);
    // Hidden, the mode radios still exist and are still read by Values().
    modeGroup_->setVisible(values.simulationAvailable);
    if (values.ownBrand) {
        // The range is tested before indexing; an unknown connection kind leaves all six radios
        // clear.
        if (values.connection >= 0 && values.connection < 6) Radio(kConnectionIds[values.connection])->setChecked(true);
        // The loop over the trace fields further down sets check marks but never enables a box, so
        // this stays in force.
        if (values.connection == hw::kKindUsbIce) Check(kDataField)->setEnabled(false);
        // The adaptor's cable, when it says which it is.
        if (values.connection == hw::kKindFtdi && values.cableVersion != 0) {
            QRadioButton* usb = Radio(kConnectionIds[2]);
            // The version is written as two hexadecimal digits: 0x12 turns the text into "USB2&LPT
            // (ver: 12)". The ampersand is kept, so the access key still works.
            usb->setText(QString::fromStdString(
                plat::StrPrintf("%s (ver: %02X)", usb->text().toStdString().c_str(), unsigned(values.cableVersion))));
        }
    } else {
        connectionGroup_->hide();
        traceGroup_->hide();
    }
    for (const TraceFieldBox& f : kTraceFields) {
        QCheckBox* c = Check(f.id);
        // Only trace types 0 to 3 offer a choice of fields; from 4 on each box is cleared and
        // locked.
        if (values.traceType < 4) {
            c->setChecked(values.traceFields[size_t(f.id - kFirstTraceField)] != 0);
        } else {
            c->setChecked(false);
            c->setEnabled(false);
        }
    }
    // The instruction field can be seen but not changed. Its stored value is shown and goes back
    // unchanged through Values().
    if (values.traceType < 4) Check(kInstructionField)->setEnabled(false);
    OnSetActive();
}

// findChild searches all levels below the page, which is why boxes inside the groups are found. It
// gives null for an id that was never made.
QCheckBox* CDebugOptionPage::Check(int id) const { return findChild<QCheckBox*>(Id(id)); }
QRadioButton* CDebugOptionPage::Radio(int id) const { return findChild<QRadioButton*>(Id(id)); }

void CDebugOptionPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Repeated at each showing, which does no harm: running it twice with the same values gives
    // the same controls.
    OnSetActive();
}

void CDebugOptionPage::OnSetActive() {
    QCheckBox* eeprom = Check(kEeprom);
    if (!values_.hasEeprom) {
        eeprom->setChecked(false);
        eeprom->setEnabled(false);
    } else {
        // "Download EEPROM data" names the kind of EEPROM the chip has.
        QString text = eeprom->text();
        // Cuts at the first capital E, at index 9 of "Download EEPROM data", and appends the kind,
        // giving "Download Emulated EEPROM" or "Download EEPROM". The cut falls at the same place
        // in both results, so it can be repeated, but a new text with an earlier capital E would
        // break it.
        text = text.left(text.indexOf('E')) + (values_.eepromEmulated ? "Emulated EEPROM" : "EEPROM");
        eeprom->setText(text);
    }
    if (!values_.hasVoice) {
        Check(kVoice)->setChecked(false);
        Check(kVoice)->setEnabled(false);
    }
}

void CDebugOptionPage::SetSimulationAvailable(bool available) {
    values_.simulationAvailable = available;
    modeGroup_->setVisible(available);
    Radio(kSimulation)->setEnabled(available);
    // Without a simulator the target is the emulator; a chip that can be simulated starts there too.
    Radio(kEmulation)->setChecked(true);
}

void CDebugOptionPage::OfferSimulation(bool offered) {
    values_.simulationAvailable = offered;
    modeGroup_->setVisible(offered);
    Radio(kSimulation)->setEnabled(offered);
    // Radios in one group exclude each other, so this also clears Simulation. When simulation is
    // offered the current choice is left as it is.
    if (!offered) Radio(kEmulation)->setChecked(true);
}

void CDebugOptionPage::SetChipMemories(bool eeprom, bool emulatedOnly, bool voice) {
    values_.hasEeprom = eeprom;
    values_.eepromEmulated = eeprom && emulatedOnly;
    values_.hasVoice = voice;
    // Enabling comes first and OnSetActive then clears and locks what the chip lacks. A box
    // cleared for one chip is enabled again for the next but not checked again.
    Check(kEeprom)->setEnabled(eeprom);
    Check(kVoice)->setEnabled(voice);
    // OnSetActive leaves the text alone for a chip without EEPROM, so the neutral wording is
    // restored here.
    if (!eeprom) Check(kEeprom)->setText("Download EEPROM data");
    OnSetActive();
}

DebugOptionValues CDebugOptionPage::Values() const {
    // Starts from a copy, so values without a control, such as the connection and the cable
    // version, come back as they were given.
    DebugOptionValues v = values_;
    v.steppingCmd = Radio(kStepOver)->isChecked() ? 1 : 0;
    v.detectStackOverflow = Check(kStackOverflow)->isChecked();
    v.displayVariableValue = Check(kVariableValue)->isChecked();
    v.displayHexValue = Check(kHexDisplay)->isChecked();
    v.downloadEeprom = Check(kEeprom)->isChecked();
    v.downloadVoice = Check(kVoice)->isChecked();
    v.runToMainAfterBuild = Check(kRunToMain)->isChecked();
    v.ignoreChangeWhenDebugging = Check(kIgnoreChanges)->isChecked();
    // A trace that has no field choice shows the boxes cleared: the project keeps its own.
    if (values_.traceType < 4)
        for (const TraceFieldBox& f : kTraceFields)
            v.traceFields[size_t(f.id - kFirstTraceField)] = Check(f.id)->isChecked() ? 1 : 0;
    // With neither radio checked, the mode the page was given is kept.
    if (Radio(kEmulation)->isChecked()) v.execMode = 1;
    if (Radio(kSimulation)->isChecked()) v.execMode = 0;
    return v;
}

} // namespace shellapp
