#include "burnstation/mainpanelhost.h"

#include <utility>

#include "burnstation/mainwnd.h"

namespace burnstation {

CProgrammerApp& MainPanelHost::app() { return main_.app; }
programming::ProgrammerStateBlock* MainPanelHost::block() { return main_.block; }
CBurnData& MainPanelHost::image() { return main_.image; }
programming::ProgrammingContext& MainPanelHost::context() { return main_.RefreshContext(); }
void MainPanelHost::ReplaceDataImage(const std::vector<uint8_t>& bytes) { main_.ReplaceContextDataImage(bytes); }
const drvtable::DriverBody* MainPanelHost::body() const { return main_.body(); }
int MainPanelHost::LoadIc(const std::string& chip, bool continueDownload) { return main_.LoadIc(chip, continueDownload); }
void MainPanelHost::ResetIcState() { main_.ResetIcState(); }
int MainPanelHost::BuildDownloadImage() { return main_.BuildDownloadImage(); }
bool MainPanelHost::securityMode() const { return main_.securityMode; }
bool MainPanelHost::debugSwitch() const { return main_.softwareDebug != 0; }
uint32_t MainPanelHost::reservedProgramBytes() const { return main_.fileComments.ReservedTailBytes(); }
CWriterLink& MainPanelHost::link() { return main_.link; }
bool MainPanelHost::writerReady() const { return main_.firmwareAccepted != 0; }
bool MainPanelHost::busy() const { return main_.busy != 0; }
void MainPanelHost::SetBusy(bool on) { main_.busy = on ? 1 : 0; }
void MainPanelHost::StopPolls() { main_.StopStatusTimer(); }
void MainPanelHost::StartPolls() { main_.StartStatusTimer(); }
std::string MainPanelHost::ChooseChip() { return main_.chooseChip ? main_.chooseChip() : std::string(); }
std::string MainPanelHost::ChooseProgrammingFile() {
    return main_.chooseProgrammingFile ? main_.chooseProgrammingFile() : std::string();
}
const MenuNode* MainPanelHost::LanguageMenu() const { return main_.menu.FindPopup("&Language"); }
void MainPanelHost::OnLanguage(int command) { main_.OnLanguage(command); }

int MainPanelHost::processState() const { return main_.processState; }
void MainPanelHost::SetProcessState(int state) { main_.processState = state; }
bool MainPanelHost::UploadAllowed() const { return main_.UploadAllowed(); }
bool MainPanelHost::PreparePTimerDownload() { return main_.runner.PreparePTimerDownload(); }
int MainPanelHost::UploadInto(const std::string& path) {
    // The panel that asked takes what is read: the main window opens no other.
    auto open = std::exchange(main_.openSubPanel, nullptr);
    main_.uploadSavePath = path;
    const int r = main_.runner.StartUpload();
    main_.uploadSavePath.clear();
    main_.openSubPanel = std::move(open);
    return r;
}

uint32_t MainPanelHost::ExpectedFirmware() const { return main_.ExpectedFirmware(); }
FirmwareFile MainPanelHost::LcdProgramFile() const { return main_.runner.LcdProgramFile(); }
uint16_t MainPanelHost::lcdFlashVersion() const { return main_.lcdFlashVersion; }
std::optional<uint32_t> MainPanelHost::ReadWriterLcdVersion() { return main_.runner.ReadWriterLcdVersion(); }
int MainPanelHost::SendWriterLcdData(int mode, int value) { return main_.SendWriterLcdData(mode, value); }
int MainPanelHost::WriteSecurityValues(uint32_t restrictTimes, const std::string& fileCode, const std::string& password,
                                       const std::string& mcuName) {
    return main_.WriteSecurityValues(restrictTimes, fileCode, password, mcuName);
}

void MainPanelHost::PrepareSecuritySave() { main_.runner.PrepareSecuritySave(); }

bool MainPanelHost::writerInitialised() const { return main_.writerInitialised == 1; }
std::string& MainPanelHost::operationFile() { return main_.operationFile; }
void MainPanelHost::AttachOperationFile() { main_.fileComments.attachedPath = main_.operationFile; }
const std::vector<std::string>& MainPanelHost::messages() const { return main_.messages; }
std::pair<int, int> MainPanelHost::progress() const { return {main_.progressRange, main_.progressPosition}; }
void MainPanelHost::ShowBusy(bool busy) { main_.UpdateOperationButtons(busy); }
void MainPanelHost::WriteProtectedSetUp(const std::string& text1, const std::string& text2) {
    main_.runner.WriteSnInformation(text1, text2, main_.passwordMode, main_.idCode);
}
bool MainPanelHost::ResetCounters() { return main_.OnResetCounters(); }

}  // namespace burnstation
