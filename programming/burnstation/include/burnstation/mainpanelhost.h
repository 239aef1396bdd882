// The main window as the host of its panels: what PanelHost and its kinds ask, taken from the
// window's state. Only the window's own files make one; the panels see the interfaces.
#pragma once

#include "burnstation/panelhost.h"

namespace burnstation {

class CWriterMainDlg;

class MainPanelHost final : public PTimerHost, public FirmwareHost, public SmartHost {
public:
    explicit MainPanelHost(CWriterMainDlg& main) : main_(main) {}

    CProgrammerApp& app() override;
    programming::ProgrammerStateBlock* block() override;
    CBurnData& image() override;
    programming::ProgrammingContext& context() override;
    void ReplaceDataImage(const std::vector<uint8_t>& bytes) override;
    const drvtable::DriverBody* body() const override;
    int LoadIc(const std::string& chip, bool continueDownload) override;
    void ResetIcState() override;
    int BuildDownloadImage() override;
    bool securityMode() const override;
    CWriterLink& link() override;
    bool writerReady() const override;
    bool busy() const override;
    void SetBusy(bool on) override;
    void StopPolls() override;
    void StartPolls() override;
    std::string ChooseChip() override;
    std::string ChooseProgrammingFile() override;
    const MenuNode* LanguageMenu() const override;
    void OnLanguage(int command) override;

    int processState() const override;
    void SetProcessState(int state) override;
    bool UploadAllowed() const override;
    bool PreparePTimerDownload() override;
    int UploadInto(const std::string& path) override;

    uint32_t ExpectedFirmware() const override;
    FirmwareFile LcdProgramFile() const override;
    uint16_t lcdFlashVersion() const override;
    std::optional<uint32_t> ReadWriterLcdVersion() override;
    int SendWriterLcdData(int mode, int value) override;

    bool writerInitialised() const override;
    bool debugSwitch() const override;
    uint32_t reservedProgramBytes() const override;
    int WriteSecurityValues(uint32_t restrictTimes, const std::string& fileCode, const std::string& password,
                            const std::string& mcuName) override;
    void PrepareSecuritySave() override;
    std::string& operationFile() override;
    void AttachOperationFile() override;
    const std::vector<std::string>& messages() const override;
    std::pair<int, int> progress() const override;
    void ShowBusy(bool busy) override;
    void WriteProtectedSetUp(const std::string& text1, const std::string& text2) override;
    bool ResetCounters() override;

private:
    CWriterMainDlg& main_;
};

}  // namespace burnstation
