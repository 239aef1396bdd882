// "Code Edit" of the programmer's Tool menu without its window: the tabs of the areas the
// programming context holds (code, option, data or emulated EEPROM, voice) and what the hex editor
// shows for each (cell size, length, the locked sections highlighted, hidden content, the
// code-width warning). The editor works on the context's buffers themselves; the main window
// decides on OK or Cancel what becomes of them (CWriterSession::EndContextEdit).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "programming/icrecord.h"
#include "programming/stateblock.h"

namespace burnstation {

class CProgrammerApp;
class CWriterSession;

class CCodeEditDlg {
public:
    // The context as the main window brought it up to date (its IC record may be null).
    CCodeEditDlg(CProgrammerApp& app, programming::ProgrammingContext& context);

    // Caller settings.
    bool emulatedEeprom = false;
    bool optionEditable = false;
    bool optionBytes = false;
    int codeCellBits = 16;
    bool hideContent = false;
    uint32_t reservedCodeBytes = 0;  // kept out of view at the end of the code area

    // The caller settings the main window gives: the emulated EEPROM, the code word width of the
    // chip's body, the content hidden while the window is in security mode (an operator there
    // programs a customer's code without seeing it), and the bytes the boot loader of the opened
    // file reserves, kept out of view; the option tab and its range as Internal Functions set them.
    void TakeWindowSettings(const CWriterSession& window);
    void OnInitDialog();
    struct Tab {
        int area = 0;  // 1 code, 2 option, 3 data, 4 voice
        std::string caption;
    };
    const std::vector<Tab>& tabs() const { return tabs_; }
    // What the editor shows for a tab, over the context's buffer.
    struct View {
        uint8_t* data = nullptr;
        int length = 0;
        int cellBytes = 1;
        bool hidden = false;
        std::vector<std::pair<uint32_t, uint32_t>> highlights;  // first and last byte
        std::string warning;
    };
    View ViewOf(size_t tab) const;
    CProgrammerApp& app() const { return app_; }
    programming::ProgrammingContext& context() const { return context_; }

private:
    CProgrammerApp& app_;
    programming::ProgrammingContext& context_;
    std::vector<Tab> tabs_;
};

}  // namespace burnstation
