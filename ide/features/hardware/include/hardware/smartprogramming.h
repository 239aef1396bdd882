// The chip's own commands of the Tools menu: the on-chip-debug mode switch of a chip debugged
// through the adapter, and the smart-programming (mass production) settings of the programmer
// library burnstation; with the library's binding.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QRadioButton;

namespace idecore {
class CommandRegistry;
struct FrameServices;
}

namespace shellapp {

inline constexpr uint32_t kToolsSwitchOcdsMode = 38279;
inline constexpr uint32_t kToolsSmartProgramming = 38303;

// "OCDS Mode": on-chip debug (0) or the chip's I/O function (1).
class COCDSModeDlg : public QDialog {
public:
    explicit COCDSModeDlg(QWidget* parent);
    int32_t m_nMode = 0;
    // Shows the choice of m_nMode (another value checks neither).
    void OnInitDialog();
    void accept() override;
    QRadioButton* OcdsButton() const { return ocds_; }
    QRadioButton* IcButton() const { return ic_; }

private:
    QRadioButton *ocds_, *ic_;
};

// The mode stored in the option word: the byte of the option address (high byte for an odd
// address) masked with the low byte of the mask.
int32_t OcdsModeFromOptionWord(uint16_t address, uint16_t mask, uint16_t word);

// The programmer library's smart-programming dialog: bound once (a failed binding is tried again
// the next time), run for a chip with the settings file text and three numbers, and the settings
// saved; DestroyLotwise after every run.
int LoadSmartProgrammingLibrary(QWidget* owner);
int RunSmartProgrammingDialog(QWidget* owner, const std::string& chip, const std::string& settings, int32_t a,
                              int32_t b, int32_t c);
int SaveSmartProgrammingConfig(const std::string& path);
void DestroySmartProgrammingDialog();
// Forgets the binding (the tests load a library afresh).
void UnloadSmartProgrammingLibrary();

void OnToolsSwitchOcdsMode(const idecore::FrameServices& services);
void OnToolsSmartProgramming(const idecore::FrameServices& services);
void RegisterChipCommands(idecore::CommandRegistry& registry, const idecore::FrameServices* services);

} // namespace shellapp
