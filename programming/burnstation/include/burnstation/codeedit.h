// "Code Edit" of the programmer's Tool menu without its window: the tabs of the loaded image's
// areas (code, option, data or emulated EEPROM, voice), what the hex editor shows for each (cell
// size, length, the locked sections highlighted, hidden content, the code-width warning), and
// the edits kept on copies of the buffers until OK hands them back to the image.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "burnstation/burndata.h"
#include "programming/icrecord.h"

namespace burnstation {

class CProgrammerApp;
class CWriterSession;

class CCodeEditDlg {
public:
    // `ic` may be null. The image is only read here; Apply writes the edits back.
    CCodeEditDlg(CProgrammerApp& app, const CBurnData& image, const programming::IcInfoRecord* ic);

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
    // What the editor shows for a tab, over the dialog's copy of its buffer.
    struct View {
        uint8_t* data = nullptr;
        int length = 0;
        int cellBytes = 1;
        bool hidden = false;
        std::vector<std::pair<uint32_t, uint32_t>> highlights;  // first and last byte
        std::string warning;
    };
    View ViewOf(size_t tab);
    // OK: the copies go back into the image; true when the option words changed.
    bool Apply(CBurnData& image) const;
    CProgrammerApp& app() const { return app_; }

private:
    std::vector<uint8_t>& Copy(int area);
    CProgrammerApp& app_;
    const programming::IcInfoRecord* ic_;
    std::vector<Tab> tabs_;
    std::vector<uint8_t> code_, option_, data_, voice_;
};

}  // namespace burnstation
