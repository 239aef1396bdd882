/*
 * Lets the user edit a chip's data EEPROM or emulated EEPROM in a hex grid, keeps the bytes in the
 * project's MEM output file and moves them to and from the chip. The base dialog holds the byte
 * buffer the grid shows, with loading, saving, fills, menu and button states; the two derived
 * editors supply size, blank value, word mask and transfer. A map keyed by the frame's services
 * remembers the visible editor, and project and target events reach it through NotifyDataEditor. A
 * transfer disables the dialog and refuses to close until it ends, because it may serve window
 * messages meanwhile. Downloads during a build use a hidden editor whose message text is the
 * result.
 */
#include "hardware/dataeditors.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "builddriver/buildenv.h"
#include "builddriver/toolrunner.h"
#include "builddriver/buildhost.h"
#include "chipinfo/bodyinfo.h"
#include "chipinfo/chipinfo.h"
#include "chipinfo/eepromport.h"
#include "hardware/voicetools.h"
#include "core/commandregistry.h"
#include "core/services.h"
#include "debugger/runcontrol.h"
#include "machine/icerecords.h"
#include "machine/machine.h"
#include "platform/fs.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "project/project.h"
#include "platform/window.h"
#include "shellapp/idemsgbox.h"
#include "shellapp/language.h"
#include "shelllib/chipattrs.h"

namespace shellapp {

namespace {

// The inserts follow the FormatMessage style: %1!s! takes the first argument as text and %2!x! the
// second in hexadecimal. A row's inserts and the arguments at its Text calls must therefore agree
// in order and type.
constexpr plat::StringRow kRows[] = {
    {25, "Failed to Erase!"},
    {35, "Unable to download data, please set the project configuration options"},
    {36, "Wait for writing timeout!"},
    {37, "Wait for reading timeout!"},
    {38, "Verify error!"},
    {39, "Unable to upload data"},
    {40, "Unable to download data"},
    {85, "%1!s! is connected, but does not recognize the EV"},
    {91, "Start address can not be empty"},
    {92, "End address can not be empty"},
    {98, "Data can not be empty"},
    {99, "%1!s! must be %2!s!."},
    {102, "Start address must be less than or equal end address"},
    {103, "%1!s! must between 0 and %2!d!"},
    {104, "%1!s! must between 0x0 and 0x%2!x!"},
    {106, "Data Editor"},
    {173, "Failed to open Tapbridge"},
    {174, "Failed to get EEDP information from cfg"},
    {175, "The version of Tapbridge F/W does not support. Please upgrade F/W version to 0x10F or higher. "},
    {177, "failed to get 'SysVolt' form option file"},
    {185, "failed to get 'Vdd (for selections of Internal RC)' form option file"},
    {197, "Emulated EEPROM"},
    {198, "The current device does not support EmulatedData, please use Tapbridge"},
    {204, "The MCU is not supported"},
    {205, "External power setting is selected, but the voltage value of VDD is not detected.  Check target board power, please"},
    {206, "Internal power setting is selected, but Target Board Power is Detected ! Please remove this power"},
    {37853, "Unable to load '%1!s!'"},
    {38060, "Not support USB currently!"},
    {38061, "Unknown MTP type!"},
    {38062, "Unable to connect to Varnel ICE."},
    {38063, "Unable to get function '%1!s!' from '%2!s!'!"},
    {38078, "Download OK!"},
    {38080, "Upload OK!"},
    {38082, "Buffer has been modified. Do you want to save ?"},
    {38148, "Save to %1!s!."},
};
constexpr plat::StringTable kStrings(kRows);

// Fills the inserts of a row in order: Text(104, {"Data", 0xFF}) reads "Data must between 0x0 and
// 0xff".
std::string Text(uint32_t id, std::initializer_list<plat::MsgArg> args = {}) { return kStrings.Format(id, args); }

constexpr uint32_t kInfo = plat::MB_OK | plat::MB_ICONINFORMATION;

// Commands of the editors' context menu.
constexpr uint32_t kMenuSave = 38316, kMenuDownload = 38318, kMenuUpload = 38320, kMenuExit = 38321,
                   kMenuReset = 38313, kMenuFill = 38314, kMenuAuto = 38331, kMenu8 = 38327, kMenu16 = 38328,
                   kMenu32 = 38329;

// The texts of a transfer's result codes.
std::string ResultText(int code) {
    // A code without a text, 0 included, gives an empty string, for which Report shows nothing.
    switch (code) {
    case -1: return "Timeout";
    case 1: return Text(36);
    case 2: return Text(37);
    case 3: return Text(38);
    case 4: return Text(39);
    case 5: return Text(40);
    default: return {};
    }
}

// The emulated transfer has its own numbering: 2 is a failed erase here but a read timeout in
// ResultText, so the two functions cannot stand in for each other. Codes without a text give an
// empty string.
std::string EmulatedResultText(int code) {
    switch (code) {
    case 2: return Text(25);
    case 3: return Text(38);
    case 4: return Text(39);
    case 5: return Text(40);
    default: return {};
    }
}

// The generator is seeded once, at the first call, and then shared by the fills of both editors.
// It is a plain function because FillBytes and FillWords take a bare function pointer.
uint8_t NextRandomByte() {
    static std::minstd_rand generator(std::random_device{}());
    return static_cast<uint8_t>(generator() >> 8);
}

// Takes digits only: a prefix such as 0x, a sign or a blank gives nullopt, as does an empty text.
// The sum is kept in 64 bits, so hex 123456789 is seen to pass 32 bits and is held at FFFFFFFF
// instead of wrapping to a small number that the range check would accept.
std::optional<uint32_t> ParseDigits(const std::string& text, bool hex) {
    if (text.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        // Held at a value above every limit once it passes 32 bits.
        v = std::min<uint64_t>(v * (hex ? 16 : 10) + static_cast<uint64_t>(d), 0xFFFFFFFFu);
    }
    return static_cast<uint32_t>(v);
}

// The guarded pointer turns null when a closed editor deletes itself, so an entry may outlive its
// editor and a null entry means that none is open. The next editor opened for the same services
// overwrites it.
std::map<const idecore::FrameServices*, QPointer<CDataEditorBase>>& Editors() {
    static std::map<const idecore::FrameServices*, QPointer<CDataEditorBase>> editors;
    return editors;
}

QWidget* WindowOf(const idecore::FrameServices& services) { return services.window ? services.window->Window() : nullptr; }

// The callbacks that give the adapter type handed to the in-circuit engine, one per frame.
// SetDataEditorAdapterType fills the map, and BindIcpEngine asks once when it binds the engine.
std::map<const idecore::FrameServices*, std::function<int32_t()>>& AdapterTypes() {
    static std::map<const idecore::FrameServices*, std::function<int32_t()>> types;
    return types;
}

// The EEPROM bytes the chip leaves unverified, which the engine asks about from its own thread
// while the transfer that installed the question waits for it.
std::vector<uint8_t>& UnverifiedEepromBytes() {
    static std::vector<uint8_t> bytes;
    return bytes;
}

// A nonzero answer leaves the byte unverified, and an index outside the list answers 0, so the
// byte is verified: with the list {0, 1}, index 1 is skipped and index 2 is not. The engine takes
// a bare function pointer, which is why the list is a static and not a member.
int SkipUnverifiedEepromByte(int index) {
    const std::vector<uint8_t>& bytes = UnverifiedEepromBytes();
    return index >= 0 && static_cast<size_t>(index) < bytes.size() ? bytes[static_cast<size_t>(index)] : 0;
}

// The engine's question whether to leave a byte unverified, answered from the chip's list as
// Tools > ICP answers it; none when the chip lists none (every byte is verified).
::icpengine::exports::EeSkipFn EepromSkipQuestion(const chipinfo::CChipInfo& chip) {
    // The list is replaced even by an empty one, so bytes named for an earlier chip do not linger.
    // It must stay unchanged while a download runs, as the engine reads it from its own thread.
    UnverifiedEepromBytes() = chip.m_pNoVerifyMap;
    return chip.m_pNoVerifyMap.empty() ? nullptr : &SkipUnverifiedEepromByte;
}

// The chips whose EEPROM only the in-circuit engine reaches over the adapter.
bool EepromByIcp(const chipinfo::CChipInfo& chip) { return shell::ToolChainChips().IsEeDataByIcp(chip.m_sMcuName) != 0; }

// The message the in-circuit engine tells its progress by (range 272, position 273).
constexpr uint32_t kIcpProgressMessage = 1224, kProgressRange = 272, kProgressPosition = 273;

// The editors' grid: the context menu comes from the editor; a right click outside the selection
// first moves the caret to the clicked cell.
class DataHexEdit : public controls::CHexEdit {
public:
    using CHexEdit::CHexEdit;
    // Builds a new menu for each right click, so its enabled and checked entries match the state
    // of that moment; the grid takes ownership of the result.
    std::function<QMenu*()> menu;

protected:
    // A right click inside the selection leaves it alone, so Fill Memory can still take its range
    // from it. The bounds are sorted because a selection dragged backwards has its anchor last:
    // anchor 9 and selEnd 4 still cover cells 4 to 9.
    void contextMenuEvent(QContextMenuEvent* e) override {
        controls::HexEditModel& m = Model();
        int cell = 0, nibble = 0;
        const int area = HitTest(viewport()->mapFrom(this, e->pos()), cell, nibble);
        const bool inside = m.HasSelection() && cell >= std::min(m.anchor, m.selEnd) && cell <= std::max(m.anchor, m.selEnd);
        if ((area == controls::kAreaHex || area == controls::kAreaChar) && !inside) {
            m.caret = cell;
            m.nibble = 0;
            // -1 in both fields is the model's mark for no selection.
            m.anchor = m.selEnd = -1;
            viewport()->update();
        }
        if (!menu) return;
        // exec blocks until the menu closes, so the menu can be freed at the end of this scope.
        std::unique_ptr<QMenu> shown(menu());
        shown->exec(e->globalPos());
    }
};

} // namespace

// ---------------------------------------------------------------- the memory file and fills

void LoadMemoryImage(std::string_view bytes, uint8_t* buffer, size_t size) {
    // Copies no more than both sides hold. A shorter image leaves the rest of the buffer at the
    // caller's fill, and a longer one is cut: of a 130-byte file for a 128-byte chip the last two
    // bytes, the checksum, are dropped without being compared.
    std::copy_n(bytes.data(), std::min(size, bytes.size()), buffer);
}

// On false the buffer is untouched, so the blank values the caller put there remain.
bool LoadMemoryFile(const std::string& path, uint8_t* buffer, size_t size) {
    auto bytes = plat::ReadFileBytes(path);
    if (!bytes) return false;
    LoadMemoryImage(*bytes, buffer, size);
    return true;
}

// Appends the 16-bit sum of the data bytes, low byte first, wrapping past 65535. The bytes FF FF
// 02 add up to 0x0200, so 00 02 follows them. LoadMemoryImage relies on the sum being at the end,
// behind the data.
std::string MemoryFileImage(const uint8_t* data, size_t size) {
    std::string image(reinterpret_cast<const char*>(data), size);
    uint16_t sum = 0;
    for (size_t i = 0; i < size; ++i) sum = static_cast<uint16_t>(sum + data[i]);
    image.push_back(static_cast<char>(sum & 0xFF));
    image.push_back(static_cast<char>(sum >> 8));
    return image;
}

bool SaveMemoryFile(const std::string& path, const uint8_t* data, size_t size) {
    return plat::WriteFileAtomic(path, MemoryFileImage(data, size));
}

// Gives a word of the given width with all its bits set: 14 bits shift 0xFFFF right by 2, giving
// 0x3FFF. Clamping keeps the shift between 0 and 15, so a width of 0 counts as 1 and 24 as 16.
uint16_t EmulatedWordMask(int bits) {
    bits = std::clamp(bits, 1, 16);
    return static_cast<uint16_t>(0xFFFFu >> (16 - bits));
}

// Words lie low byte first, so even offsets take the mask's low byte and odd offsets its high
// byte. With the mask 0x3FFF the bytes FF FF become FF 3F. A full 16-bit mask has nothing to clear
// and returns at once.
void MaskWords(uint8_t* data, size_t size, uint16_t mask) {
    if (mask == 0xFFFF) return;
    for (size_t i = 0; i < size; ++i) data[i] &= static_cast<uint8_t>(i % 2 == 0 ? mask & 0xFF : mask >> 8);
}

// Returns either a complete request or the text of the first rule broken, in the order missing
// fields, addresses, address order, data. Addresses are read as hexadecimal whatever radix is
// chosen for the data. With maxAddress 0x7F, a start of 80 is refused and 7F is the last one
// accepted.
std::variant<FillRequest, std::string> CheckFillInput(const FillInput& in, uint32_t maxAddress, uint32_t maxData) {
    if (in.start.empty()) return Text(91);
    if (in.end.empty()) return Text(92);
    // A random fill needs no data, so the field may be empty and whatever it holds is neither
    // parsed nor checked.
    if (in.mode != kFillRandom && in.data.empty()) return Text(98);
    FillRequest r;
    r.mode = in.mode;
    // The entries refer into the input and into r, so parsing a field writes straight into the
    // request; they are only good inside this call.
    struct Field {
        const std::string& text;
        const char* label;
        uint32_t* value;
    } addresses[] = {{in.start, "Start Address", &r.start}, {in.end, "End Address", &r.end}};
    for (const Field& f : addresses) {
        auto v = ParseDigits(f.text, true);
        if (!v) return Text(99, {f.label, "Hex"});
        if (*v > maxAddress) return Text(104, {f.label, maxAddress});
        *f.value = *v;
    }
    if (r.start > r.end) return Text(102);
    if (in.mode != kFillRandom) {
        auto v = ParseDigits(in.data, in.hex);
        if (!v) return Text(99, {"Data", in.hex ? "Hex" : "Decimal"});
        // The limit is shown in the radix the user typed in: with maxData 0xFF, decimal 256 is
        // answered with a range of 0 to 255, and hex 100 with 0x0 to 0xff.
        if (*v > maxData) return in.hex ? Text(104, {"Data", maxData}) : Text(103, {"Data", maxData});
        r.data = *v;
    }
    return r;
}

// The end address is included, and the size check stops a range that reaches past the buffer. A
// sequence counts in one byte and wraps: starting at FE, four bytes become FE FF 00 01.
void FillBytes(uint8_t* data, size_t size, const FillRequest& r, uint8_t (*random)()) {
    uint8_t value = static_cast<uint8_t>(r.data);
    for (size_t i = r.start; i <= r.end && i < size; ++i) {
        if (r.mode == kFillRandom) data[i] = random();
        else if (r.mode == kFillSequence) data[i] = value++;
        else data[i] = value;
    }
}

// Start and end count words, each stored as two bytes with the low one first. A sequence counts
// bytes, not words, from the low byte of the data: starting at 10, two words receive the bytes 10
// 11 12 13 and read 0x1110 and 0x1312. A fixed value 0xFFFF under the mask 0x3FFF is stored as FF
// 3F.
void FillWords(uint8_t* data, size_t words, const FillRequest& r, uint16_t mask, uint8_t (*random)()) {
    const uint8_t byteMask[2] = {static_cast<uint8_t>(mask & 0xFF), static_cast<uint8_t>(mask >> 8)};
    uint8_t value = static_cast<uint8_t>(r.data);
    for (size_t w = r.start; w <= r.end && w < words; ++w) {
        for (size_t b = 0; b < 2; ++b) {
            uint8_t byte;
            if (r.mode == kFillRandom) byte = random();
            else if (r.mode == kFillSequence) byte = value++;
            else byte = static_cast<uint8_t>(b == 0 ? r.data & 0xFF : (r.data >> 8) & 0xFF);
            // The mask is applied in all three modes, so random and sequence bytes cannot set bits
            // above the word's width either.
            data[2 * w + b] = byte & byteMask[b];
        }
    }
}

// ---------------------------------------------------------------- Fill Memory

CFillMemoryDlg::CFillMemoryDlg(QWidget* parent, uint32_t maxAddress, uint32_t maxData)
    : QDialog(parent), maxAddress_(maxAddress), maxData_(maxData) {
    setObjectName("FillMemory");
    setWindowTitle("Fill Memory");
    start_ = new QLineEdit(this);
    start_->setObjectName("Start");
    end_ = new QLineEdit(this);
    end_->setObjectName("End");
    data_ = new QLineEdit(this);
    data_->setObjectName("Data");
    // The given ids become the button ids, so checkedId later tells the choice without a lookup.
    // The first item of each list is checked at the start, which makes Hex and Fill Value the
    // defaults.
    auto group = [this](const char* title, std::initializer_list<std::pair<uint32_t, const char*>> items,
                        QButtonGroup*& buttons) {
        auto* box = new QGroupBox(title, this);
        auto* layout = new QVBoxLayout(box);
        buttons = new QButtonGroup(this);
        for (const auto& [id, text] : items) {
            auto* b = new QRadioButton(text, box);
            buttons->addButton(b, static_cast<int>(id));
            layout->addWidget(b);
        }
        buttons->button(static_cast<int>(items.begin()->first))->setChecked(true);
        return box;
    };
    QGroupBox* radix = group("Data Radix", {{1306, "Hex"}, {1307, "Decimal"}}, radix_);
    // These ids are the fill modes themselves: Set passes the checked one on as FillInput::mode,
    // so they must stay equal to the constants CheckFillInput and the fill functions compare with.
    QGroupBox* use = group("Use Data As", {{kFillValue, "Fill Value"}, {kFillSequence, "Sequence Start"},
                                           {kFillRandom, "Randomize Data"}}, use_);
    auto* set = new QPushButton("Set", this);
    set->setObjectName("Set");
    set->setDefault(true);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("Close");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Start Address: 0x", this), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(new QLabel("End Address: 0x", this), 1, 0);
    grid->addWidget(end_, 1, 1);
    grid->addWidget(new QLabel("Data:", this), 2, 0);
    grid->addWidget(data_, 2, 1);
    grid->addWidget(radix, 3, 0);
    grid->addWidget(use, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(set);
    buttons->addWidget(close);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(set, &QPushButton::clicked, this, &CFillMemoryDlg::Set);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

// Searches the radix group first and then the use group, so an id must not appear in both. An id
// in neither gives null.
QRadioButton* CFillMemoryDlg::Button(uint32_t id) const {
    QAbstractButton* b = radix_->button(static_cast<int>(id));
    if (!b) b = use_->button(static_cast<int>(id));
    return static_cast<QRadioButton*>(b);
}

// Writes hexadecimal without a prefix, since the labels already show 0x: 255 appears as ff. A
// value of -1 leaves the field empty, which Set then answers with the missing-address text.
void CFillMemoryDlg::SetRange(int32_t start, int32_t end) {
    auto text = [](int32_t v) { return v == -1 ? QString() : QString::fromStdString(plat::StrPrintf("%x", v)); };
    start_->setText(text(start));
    end_->setText(text(end));
}

// The dialog stays open after a refusal and after a fill, so the input can be corrected or used
// again. onFill receives only requests that passed CheckFillInput.
void CFillMemoryDlg::Set() {
    FillInput in{start_->text().toStdString(), end_->text().toStdString(), data_->text().toStdString(),
                 radix_->checkedId() == 1306, static_cast<uint32_t>(use_->checkedId())};
    auto checked = CheckFillInput(in, maxAddress_, maxData_);
    if (auto* text = std::get_if<std::string>(&checked)) {
        IdeMessageBox(this, *text, plat::MB_OK);
        return;
    }
    if (onFill) onFill(std::get<FillRequest>(checked));
}

// ---------------------------------------------------------------- the editors

CDataEditorBase::CDataEditorBase(const idecore::FrameServices& services, const char* title, int cellBytes, bool transfers)
    : QDialog(WindowOf(services)), services_(services), cellBytes_(cellBytes), transfers_(transfers) {
    setObjectName("DataEditor");
    // A closed editor deletes itself. The Editors map therefore holds guarded pointers, and
    // DownloadEepromSilently, which owns its editor, turns this off.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setMinimumSize(278, 266);
    auto* edit = new DataHexEdit(this);
    edit->menu = [this] { return BuildContextMenu(); };
    edit_ = edit;
    edit_->setObjectName("Data");
    file_ = new QLabel(this);
    file_->setObjectName("File");
    file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->hide();
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    save_ = button("&Save", "Save");
    download_ = button("&Download", "Download");
    upload_ = button("&Upload", "Upload");
    exit_ = button("E&xit", "Exit");
    auto* column = new QVBoxLayout;
    for (QPushButton* b : {save_, download_, upload_, exit_}) column->addWidget(b);
    column->addStretch(1);
    auto* grid = new QGridLayout(this);
    grid->addWidget(file_, 0, 0);
    grid->addWidget(edit_, 1, 0);
    grid->addLayout(column, 0, 1, 2, 1);
    grid->addWidget(progress_, 2, 0, 1, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(download_, &QPushButton::clicked, this, [this] { Download(); });
    connect(upload_, &QPushButton::clicked, this, [this] { Upload(); });
    connect(exit_, &QPushButton::clicked, this, [this] { Exit(); });
    // Covers edits made in the grid. Code that writes the buffer as an edit, such as ResetMemory
    // or the fill callback, sets modified_ itself.
    connect(edit_, &controls::CHexEdit::changed, this, [this] { modified_ = true; });
    resize(520, 320);
}

// Called by the derived constructors and not by the base one: Load asks for ChipSize, BlankByte
// and AfterLoad, and during the base constructor those calls would not reach the derived class.
void CDataEditorBase::Setup() {
    controls::HexEditModel& m = edit_->Model();
    m.bytesPerCell = cellBytes_;
    m.requestedCellsPerRow = 8;
    m.showAddress = true;
    m.showChars = true;
    m.addressDigits = 4;
    download_->setVisible(transfers_);
    upload_->setVisible(transfers_);
    Load(BlankByte());
    // Brings the buttons and the read-only state in line with a chip that may already be running
    // when the editor opens.
    Notify(1, Running() ? 1 : 0);
}

// Gives an empty path when no project is open.
std::string CDataEditorBase::MemoryFilePath() const {
    project::CQXIdeProject* p = services_.projects->CurrentProject();
    return p ? build::ExistingCase(p->GetOutputFilePath("MEM")) : std::string();
}

// Fills the whole buffer first and then lays the file over it, so a missing or short file leaves
// blank values. AfterLoad comes before the grid gets the data, so what it changes is never shown
// in its raw form.
void CDataEditorBase::Load(uint8_t fill) {
    buffer_.assign(ChipSize(), fill);
    const std::string path = MemoryFilePath();
    LoadMemoryFile(path, buffer_.data(), buffer_.size());
    AfterLoad();
    // The grid works on buffer_ itself, as other methods change the bytes and then only repaint.
    // Anything that resizes buffer_ must therefore call SetData again; the transfers copy into the
    // existing bytes instead.
    edit_->SetData(0, static_cast<int>(buffer_.size()), buffer_.data());
    SetRowLength(rowLength_);
    file_->setText(QString::fromStdString(path));
    // Cleared at the end, so that loading does not count as an edit.
    modified_ = false;
    edit_->Model().typed = false;
}

bool CDataEditorBase::Modified() const { return modified_; }

// 0 means as many cells as fit, with 8 as the requested number behind it. The choice is kept in
// rowLength_, from which Load applies it again and the context menu sets its check mark.
void CDataEditorBase::SetRowLength(int cells) {
    rowLength_ = cells;
    controls::HexEditModel& m = edit_->Model();
    m.autoCellsPerRow = cells == 0;
    m.requestedCellsPerRow = cells == 0 ? 8 : cells;
    edit_->Relayout();
}

void CDataEditorBase::Save() {
    const std::string path = MemoryFilePath();
    // A failed write returns with modified_ still set, so the changes go on counting as unsaved.
    if (!SaveMemoryFile(path, buffer_.data(), buffer_.size())) {
        IdeMessageBox(this, plat::FormatMessageText("Unable to write '%1!s!'", {path}), kInfo);
        return;
    }
    modified_ = false;
    edit_->Model().typed = false;
    services_.output->AppendOutputText(Text(38148, {path}));
}

// Writes the blank value over the existing bytes, so the grid's view of the buffer stays valid.
// Neither the file nor the chip changes until Save or Download.
void CDataEditorBase::ResetMemory() {
    std::fill(buffer_.begin(), buffer_.end(), BlankByte());
    edit_->Model().anchor = edit_->Model().selEnd = -1;
    modified_ = true;
    edit_->viewport()->update();
}

// Offers the selection as the range, or the caret's cell when nothing is selected. A Fill Memory
// dialog that is still open is used again and only gets the new range.
void CDataEditorBase::OpenFillDialog() {
    const controls::HexEditModel& m = edit_->Model();
    int32_t start = m.caret, end = m.caret;
    if (m.HasSelection()) {
        start = std::min(m.anchor, m.selEnd);
        end = std::max(m.anchor, m.selEnd);
    }
    if (!fill_) {
        // Addresses count cells: a 256-byte buffer in two-byte cells has 128 of them, so the
        // highest address is 0x7F. An empty buffer gives 0, where subtracting 1 would wrap to
        // 0xFFFFFFFF.
        const uint32_t cells = static_cast<uint32_t>(buffer_.size() / static_cast<size_t>(cellBytes_));
        fill_ = new CFillMemoryDlg(this, cells ? cells - 1 : 0, cellBytes_ == 2 ? 0xFFFF : 0xFF);
        fill_->setAttribute(Qt::WA_DeleteOnClose);
        fill_->onFill = [this](const FillRequest& r) {
            ApplyFill(r);
            modified_ = true;
            edit_->viewport()->update();
        };
    }
    fill_->SetRange(start, end);
    fill_->show();
    fill_->raise();
}

QMenu* CDataEditorBase::BuildContextMenu() {
    auto* menu = new QMenu;  // the caller owns it
    auto add = [menu](QMenu* to, uint32_t id, const QString& text, bool enabled, std::function<void()> run) {
        QAction* a = to->addAction(text);
        a->setData(id);
        a->setEnabled(enabled);
        // The menu is the receiver of the connection, so the handler goes away together with the
        // menu.
        QObject::connect(a, &QAction::triggered, menu, std::move(run));
        return a;
    };
    const bool running = Running();
    // Save follows the same rule as in Notify: it is off only while a connected chip is running.
    const bool connectedRunning = Connected() && running;
    add(menu, kMenuSave, "Save", !connectedRunning, [this] { Save(); });
    if (transfers_) {
        add(menu, kMenuDownload, "Download", !running, [this] { Download(); });
        add(menu, kMenuUpload, "Upload", !running, [this] { Upload(); });
    }
    menu->addSeparator();
    QMenu* format = menu->addMenu("Display Format");
    const char* unit = cellBytes_ == 2 ? "Word" : "Byte";
    struct {
        uint32_t id;
        int cells;
        QString text;
    } formats[] = {{kMenuAuto, 0, "Auto"},
                   {kMenu8, 8, QString("8 %1").arg(unit)},
                   {kMenu16, 16, QString("16 %1").arg(unit)},
                   {kMenu32, 32, QString("32 %1").arg(unit)}};
    for (const auto& f : formats) {
        // The cell count is captured by value because the action fires after this function has
        // returned and its formats array is gone.
        QAction* a = add(format, f.id, f.text, true, [this, cells = f.cells] { SetRowLength(cells); });
        a->setCheckable(true);
        a->setChecked(rowLength_ == f.cells);
    }
    add(menu, kMenuReset, "Reset Memory", true, [this] { ResetMemory(); });
    add(menu, kMenuFill, "Fill Memory", true, [this] { OpenFillDialog(); });
    menu->addSeparator();
    add(menu, kMenuExit, "Exit", true, [this] { Exit(); });
    return menu;
}

// Kinds: 0 the project's chip may have changed, 1 the chip runs (value nonzero) or stands still, 2
// transfers are offered or not, 3 the chip is connected or not. Other kinds do nothing.
void CDataEditorBase::Notify(int kind, int value) {
    switch (kind) {
    case 0: {
        // Asked before Load, which overwrites the buffer.
        if (modified_ && IdeMessageBox(this, Text(38082), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) Save();
        Load(ReloadByte());
        break;
    }
    case 1: {
        const bool running = value != 0;
        download_->setEnabled(!running);
        upload_->setEnabled(!running);
        // Editing and saving stop only when the chip is both connected and running; the transfer
        // buttons go off for a running chip in either case.
        const bool editable = !(Connected() && running);
        edit_->SetReadOnly(!editable);
        save_->setEnabled(editable);
        break;
    }
    case 2:
        transfers_ = value != 0;
        download_->setVisible(transfers_);
        upload_->setVisible(transfers_);
        break;
    case 3:
        // The buttons are off only when the chip is reported as running without a connection. A
        // connected chip enables them even while it runs, so a caller that wants them off for a
        // running chip must send kind 1 afterwards.
        download_->setEnabled(value != 0 || !Running());
        upload_->setEnabled(value != 0 || !Running());
        break;
    default: break;
    }
}

// False when a transfer is under way or the close was refused; the editor is then still open.
bool CDataEditorBase::Exit() { return !busy_ && close(); }

void CDataEditorBase::closeEvent(QCloseEvent* e) {
    // A transfer may serve window messages, so a close can arrive in the middle of one. Accepting
    // it would let the editor be deleted under the running transfer.
    if (busy_) {
        e->ignore();
        return;
    }
    if (modified_ && IdeMessageBox(this, Text(38082), plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES) Save();
    // Once answered, the question is not asked again should another close event follow.
    modified_ = false;
    // The fill dialog's callback writes into this editor, so it goes first.
    if (fill_) fill_->close();
    e->accept();
}

// Escape ends here. QDialog's own reject hides the dialog without a close event, which would pass
// by the busy check, the save question and the unloading done in closeEvent.
void CDataEditorBase::reject() { Exit(); }

// Keeps the text even when silent, since MessageText is how a hidden run tells its outcome. An
// empty text is ignored and does not wipe an earlier message.
void CDataEditorBase::Report(const std::string& text) {
    if (text.empty()) return;
    message_ = text;
    if (!silent) IdeMessageBox(this, text, kInfo);
}

bool CDataEditorBase::Connected() const { return services_.frame->State().monitor.m_bConnected; }
bool CDataEditorBase::Running() const { return services_.frame->State().monitor.m_bRunning; }

// Answers 3, for which CheckConnection reports that no ICE is connected, both without a target
// service and in an execution mode other than 1.
int32_t CDataEditorBase::ConnectionKind() const {
    // The simulator has no data EEPROM to reach: as no ICE.
    idecore::TargetService* s = services_.target;
    return s && s->ExecMode() == 1 ? s->ConnectionKind() : 3;
}

// Disables the whole dialog so that messages served during a transfer cannot start another one.
// Each return after Busy(true) needs a Busy(false), or the editor stays disabled and cannot be
// closed.
void CDataEditorBase::Busy(bool on) {
    busy_ = on;
    setEnabled(!on);
    if (on) setCursor(Qt::WaitCursor);
    else unsetCursor();
}

// The EEPROM data editor.

EepromInterfaceInfo EepromInfoOf(const chipinfo::CChipInfo& chip) {
    // Builds the record handed to InitEEInfo. The two address registers are cut to their low
    // bytes, so a register at 0x0143 is passed as 0x43.
    const chipinfo::EepromPort p = chipinfo::GetEepromPort(chip);
    EepromInterfaceInfo info{};
    info.addressRegister = static_cast<uint8_t>(p.address & 0xFF);
    info.addressHighRegister = static_cast<uint8_t>(p.addressHigh & 0xFF);
    info.dataRegister = p.data;
    // For a serial EEPROM this field carries the port in place of the control register.
    info.controlRegister = p.serial ? p.port : p.control;
    info.board = p.board;
    info.optionOffset = p.optionOffset;
    info.bitNumber = p.bitNumber;
    return info;
}

CEEDataEditor::CEEDataEditor(const idecore::FrameServices& services, bool downloadAllowed, bool silentRun)
    : CDataEditorBase(services, "Data Editor", 1, downloadAllowed) {
    // Set before the libraries are bound, as a failed binding reports at once and would otherwise
    // show a message box during a hidden run.
    silent = silentRun;
    Setup();
    BindEeport();
    // Only chips whose EEPROM the in-circuit engine reaches load that engine and take the adapter
    // away from the status monitor; for the others the target's timing is applied instead.
    if (EepromByIcp(services_.buildState->BuildChip())) BindIcpEngine();
    else if (services_.target) services_.target->ApplyMtpTiming();
}

CEEDataEditor::~CEEDataEditor() {
    // The function pointers are cleared before each library is unloaded, since they would point
    // into code that is gone.
    eeport_ = {};
    eeportModule_.Unload();
    icp_ = {};
    icpModule_.Unload();
    // The build's hidden editor goes without an Exit: the status monitor runs again.
    if (silent && holdsMonitor_) services_.tools->SetMonitorBusy(false);
}

// Works in steps: open the adapter, load the engine, read the two supply settings from the option
// file, look up the engine's functions. The first failure ends the binding and leaves its text in
// icpError_, which IcpTransfer repeats when a transfer is tried.
void CEEDataEditor::BindIcpEngine() {
    auto fail = [this](const std::string& text) {
        icpError_ = text;
        // Dropping pointers already found keeps a half-bound engine from being taken for a usable
        // one.
        icp_ = {};
        Report(text);
    };
    const chipinfo::CChipInfo& chip = services_.buildState->BuildChip();
    // The adapter as iceport holds it, for the engine's commands.
    plat::Module iceport;
    using IdsFn = void (*)(uint16_t*, uint16_t*);
    using OpenFn = int32_t (*)(uint16_t, uint16_t, void**, int32_t);
    IdsFn ids = iceport.Load("iceport.dll") ? iceport.Symbol<IdsFn>("GetTapbridgeVidPid") : nullptr;
    OpenFn open = iceport.loaded() ? iceport.Symbol<OpenFn>("OpenTapbridge") : nullptr;
    uint16_t vendor = 0, product = 0;
    // Without the id function both ids stay 0 and the adapter is still tried with them.
    if (ids) ids(&vendor, &product);
    adapter_ = nullptr;
    if (!open || !open(vendor, product, &adapter_, 5000)) return fail(Text(173));
    auto pathOf = [](const char* name) {
        auto found = plat::FindModule(name);
        return found ? *found : std::string(name);
    };
    constexpr const char* kEngine = ::icpengine::exports::kModuleName;
    constexpr const char* kFusecfg = "FUSECFG.DLL";
    if (!icpModule_.Load(kEngine)) return fail(Text(37853, {pathOf(kEngine)}));
    // The option editor is wanted only for the supply settings of the option file.
    plat::Module fusecfg;
    if (!fusecfg.Load(kFusecfg)) return fail(Text(37853, {pathOf(kFusecfg)}));
    project::CQXIdeProject* p = services_.projects->CurrentProject();
    optionFile_ = p ? build::ExistingCase(p->GetProjectFilePath("OPT")) : std::string();
    using VoltFn = int (*)(const char*, const char*, double*);
    auto vddSel = fusecfg.Symbol<VoltFn>("GetVddSelection");
    // The settings are read for this chip name and option file when the editor is built and kept
    // for its lifetime, so a later change to the option file takes effect in the next editor.
    if (!vddSel || !vddSel(chip.m_sMcuName.c_str(), optionFile_.c_str(), &vdd_)) return fail(Text(185));
    auto sysVolt = fusecfg.Symbol<VoltFn>("GetSysVolt");
    if (!sysVolt || !sysVolt(chip.m_sMcuName.c_str(), optionFile_.c_str(), &sysVolt_)) return fail(Text(177));
    struct Entry {
        const char* name;
        void** slot;
    } entries[] = {{"DownloaEEData", reinterpret_cast<void**>(&icp_.download)},
                   {"UpLoadEEData", reinterpret_cast<void**>(&icp_.upload)},
                   {"SetEEDataNoVerifyFunc", reinterpret_cast<void**>(&icp_.noVerify)}};
    for (const Entry& e : entries) {
        *e.slot = icpModule_.RawSymbol(e.name);
        if (!*e.slot) return fail(Text(38063, {e.name, "icpengine.dll"}));
    }
    codePage_ = GetUiCodePage(Languages().m_nUiLanguage);
    auto type = AdapterTypes().find(&services_);
    // Stays 0 when no callback was set for these services.
    adapterType_ = type != AdapterTypes().end() && type->second ? type->second() : 0;
    // The engine owns the adapter while the editor is open: the status monitor leaves it alone.
    services_.tools->SetMonitorBusy(true);
    // Reached only when all the steps above worked, so a failed binding leaves the monitor
    // running. The flag tells AfterIcp and the destructor that there is a hold to give back.
    holdsMonitor_ = true;
}

namespace {

// The target's own supply against the option file's system voltage (0: the target supplies
// itself); false with the message when they disagree. Without iceport's answer: accepted.
bool CheckExternalVdd(double sysVolt, std::string* message) {
    plat::Module iceport;
    auto external = iceport.Load("iceport.dll") ? iceport.Symbol<int32_t (*)()>("IsExternalVdd") : nullptr;
    if (!external) return true;
    // Two combinations are refused: a system voltage of 0 with no supply found on the target, and
    // a nonzero one, say 3.3, while the target has its own supply. In the second case the adapter
    // would drive a board that is already powered.
    const bool own = external() != 0;
    if (sysVolt == 0 && !own) {
        *message = Text(205);
        return false;
    }
    if (sysVolt != 0 && own) {
        *message = Text(206);
        return false;
    }
    return true;
}

// The adapter supplies the target with the system voltage; a target with its own supply needs
// nothing. False when the adapter refuses.
bool SetTargetVoltage(hw::CMachine& m, double sysVolt) {
    if (sysVolt == 0) return true;
    return m.SetVoltage(0, &sysVolt) != 0;
}

} // namespace

// Returns 0 when done, -2 when the user has already been told why nothing was tried, and otherwise
// 5 for a download or 4 for an upload, which the caller turns into text through ResultText.
int CEEDataEditor::IcpTransfer(bool download) {
    if (!IcpBound()) {
        Report(icpError_.empty() ? Text(37853, {"icpengine.dll"}) : icpError_);
        return -2;
    }
    const int failed = download ? 5 : 4;
    std::string why;
    if (!CheckExternalVdd(sysVolt_, &why)) {
        Report(why);
        return failed;
    }
    hw::CMachine* m = services_.target ? services_.target->Target() : nullptr;
    hw::IceIdVersion id{};
    // The target's supply is set before the engine starts to talk to the chip. A missing target or
    // an adapter that does not answer ends here, before the progress bar appears.
    if (!m || !m->ReadIdVersion(&id) || !SetTargetVoltage(*m, sysVolt_)) return failed;
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->show();
    // The bytes the chip leaves unverified, as Tools > ICP tells the engine; none: every byte.
    if (download) icp_.noVerify(EepromSkipQuestion(services_.buildState->BuildChip()));
    // The engine tells its progress to a window of this thread, served while it works on its own.
    const plat::Hwnd window = plat::CreateChannelWindow("QXEEDataProgress", "", [this](plat::Hwnd, const plat::WindowMessage& w) -> uint32_t {
        if (w.message != plat::WM_COPYDATA || w.dwData() != kIcpProgressMessage) return 0;
        // The sizes are checked first because the payload is raw bytes from the message; a shorter
        // one is passed over. Two 32-bit numbers set the range, one sets the position.
        if (w.wParam == kProgressRange && w.data.size() >= 2 * sizeof(int32_t)) {
            int32_t range[2];
            std::memcpy(range, w.data.data(), sizeof range);
            progress_->setRange(range[0], range[1]);
        } else if (w.wParam == kProgressPosition && w.data.size() >= sizeof(int32_t)) {
            int32_t position;
            std::memcpy(&position, w.data.data(), sizeof position);
            progress_->setValue(position);
        }
        return 1;
    });
    const std::string chip = services_.buildState->BuildChip().m_sMcuName;
    const int32_t size = static_cast<int32_t>(buffer_.size());
    // The engine works on a copy, so the grid can go on painting buffer_ while the other thread
    // writes, and a failed upload leaves the shown bytes as they were.
    std::vector<uint8_t> data(buffer_.begin(), buffer_.end());
    // result is written before this flag is set, and the flag is atomic, so the waiting loop can
    // end on it. The worker holds references to these locals, which is why it must be joined
    // before the function returns.
    std::atomic<bool> done{false};
    int32_t result = 0;
    std::thread worker([&] {
        result = download ? icp_.download(window, chip.c_str(), optionFile_.c_str(), data.data(), size, adapter_,
                                          codePage_, adapterType_, vdd_, 1, 26)
                          : icp_.upload(window, chip.c_str(), optionFile_.c_str(), data.data(), size, adapter_,
                                        codePage_, adapterType_, vdd_, 1, 26);
        done = true;
    });
    // The engine reports progress to a window of this thread, and such a message waits until it is
    // handled. Blocking in join straight away could leave both threads waiting for each other.
    while (!done) {
        plat::PumpMessages(5);
        services_.target->PumpOneMessage();
    }
    worker.join();
    plat::PumpMessages(0);
    if (window) plat::DestroyChannelWindow(window);
    // Set after a failed transfer too, because the engine has used the adapter in either case and
    // the connection must be chosen again afterwards.
    icpUsed_ = true;
    progress_->hide();
    if (!result) return failed;
    if (!download) std::copy(data.begin(), data.end(), buffer_.begin());
    return 0;
}

// The connection is chosen again before the status monitor resumes, so the monitor does not poll
// in between. Both flags are cleared, which makes a second call do nothing.
void CEEDataEditor::AfterIcp() {
    if (icpUsed_ && services_.target) services_.target->ChooseConnectionAgain();
    icpUsed_ = false;
    if (holdsMonitor_) services_.tools->SetMonitorBusy(false);
    holdsMonitor_ = false;
}

void CEEDataEditor::closeEvent(QCloseEvent* e) {
    CDataEditorBase::closeEvent(e);
    // The base refuses the close during a transfer; the libraries must then stay loaded, as the
    // editor lives on and the transfer may be inside them.
    if (!e->isAccepted()) return;
    eeport_ = {};
    eeportModule_.Unload();
    AfterIcp();
}

void CEEDataEditor::BindEeport() {
    constexpr const char* kName = "eeport.DLL";
    if (!eeportModule_.Load(kName)) {
        // The path it was found at, else the name it was looked for by.
        auto found = plat::FindModule(kName);
        // Kept as well as shown, since ClassicTransfer gives the same reason again when a transfer
        // is tried without the library.
        eeportError_ = Text(37853, {found ? *found : std::string(kName)});
        Report(eeportError_);
        return;
    }
    struct Entry {
        const char* name;
        void** slot;
    } entries[] = {{"ReadEEData", reinterpret_cast<void**>(&eeport_.read)},
                   {"WriteEEData", reinterpret_cast<void**>(&eeport_.write)},
                   {"InitEEInfo", reinterpret_cast<void**>(&eeport_.init)},
                   {"ReadPEEData", reinterpret_cast<void**>(&eeport_.readInternal)},
                   {"WritePEEData", reinterpret_cast<void**>(&eeport_.writeInternal)},
                   {"PEEDataResult", reinterpret_cast<void**>(&eeport_.result)}};
    for (const Entry& e : entries) {
        *e.slot = eeportModule_.RawSymbol(e.name);
        if (!*e.slot) {
            eeportError_ = Text(38063, {e.name, kName});
            Report(eeportError_);
            // All six functions or none: clearing them after one is missing keeps a transfer from
            // calling through a null pointer.
            eeport_ = {};
            return;
        }
    }
    const EepromInterfaceInfo info = EepromInfoOf(services_.buildState->BuildChip());
    eeport_.init(&info, chipinfo::GetEepromPort(services_.buildState->BuildChip()).serial ? 1 : 0);
}

size_t CEEDataEditor::ChipSize() const { return services_.buildState->BuildChip().m_nEepromSize; }

uint8_t CEEDataEditor::BlankByte() const {
    project::CQXIdeProject* p = services_.projects->CurrentProject();
    // The bodies the debugger reads, as the transfers are the debugger's.
    chipinfo::CBodyInfo& bodies = services_.target ? services_.target->Bodies() : chipinfo::TheBodyInfo();
    return p ? bodies.GetMcuEepromBlankValue(p->m_sTargetChip) : 0xFF;
}

void CEEDataEditor::ApplyFill(const FillRequest& r) { FillBytes(buffer_.data(), buffer_.size(), r, &NextRandomByte); }

namespace {

// What both directions check before a transfer: false after the message.
bool CheckConnection(const idecore::FrameServices& services, int32_t kind,
                     const std::function<void(const std::string&)>& report) {
    if (kind == 2) {
        // The adaptor takes EEPROM transfers from cable version 2 on.
        plat::Module ice;
        auto read = ice.Load("iceport.dll") ? ice.Symbol<int32_t (*)(char*)>("ReadUSBICECableVersion") : nullptr;
        char version = 0;
        // The version is compared as an unsigned byte: where char is signed, 0x80 would read as
        // -128 and be refused as too old. If the function is missing, version stays 0 and the
        // message shows 00h.
        if (!read || !read(&version) || static_cast<uint8_t>(version) < 2) {
            report(plat::StrPrintf("%s (f/w ver: %02Xh)", Text(38060).c_str(), static_cast<unsigned>(static_cast<uint8_t>(version))));
            return false;
        }
    }
    if (kind == 3) {
        report("ICE not connected");
        return false;
    }
    if (!services.frame->State().monitor.m_bConnected) {
        idecore::TargetService* s = services.target;
        // Opening the adapter tells two cases apart: when it opens, the adapter is there but the
        // chip behind it was not recognised; when it does not, there is no adapter to reach.
        if (s && s->OpenAdapter(6000))
            report(Text(85, {s->AdapterName()}));
        else
            report(Text(38062));
        return false;
    }
    return true;
}

hw::CMachine* TargetOf(const idecore::FrameServices& services) {
    idecore::TargetService* s = services.target;
    return s ? s->Target() : nullptr;
}

} // namespace

// Chooses the way by connection kind: 5 goes through the adapter, 4 through a helper program run
// on the chip, lower kinds through the eeport library. A code of -2 means the reason has already
// been shown, so no second message follows.
void CEEDataEditor::Download() {
    Busy(true);
    message_.clear();
    auto report = [this](const std::string& t) { Report(t); };
    const chipinfo::CChipInfo& chip = services_.buildState->BuildChip();
    const int32_t kind = ConnectionKind();
    // Starts as the failed-download code, so a connection of kind 5 without a target object still
    // ends in a message.
    int code = 5;
    if (buffer_.empty()) {
        Report("m_pBuf is NULL");
    } else if (CheckConnection(services_, kind, report)) {
        hw::CMachine* m = TargetOf(services_);
        idecore::TargetService* s = services_.target;
        if (kind == 5 && m) {
            // An unanswered version query leaves 0, which counts as old firmware and takes the
            // last branch below.
            uint16_t firmware = 0;
            s->AdapterFirmware(&firmware);
            s->SetFillByte(BlankByte());
            const bool serial = chip.m_byEepromPortKind != 0;
            if (firmware > 0x010E && !serial && EepromByIcp(chip)) {
                code = IcpTransfer(true);
            } else if (firmware > 0x010E) {
                if (serial) {
                    Report(Text(174));
                    Busy(false);
                    return;
                }
                // The image is followed by the erase record: control register (high, low), the
                // address-high register or else the address register, the address register, the
                // data register.
                std::vector<char> data(buffer_.begin(), buffer_.end());
                // With control register 0x0143, no address-high register, address register 0x41
                // and data register 0x40, the five bytes appended are 01 43 41 41 40.
                const uint16_t address = chip.m_wEedp[0], data_reg = chip.m_wEedp[1], control = chip.m_wEedp[2],
                               high = chip.m_wEedp[3];
                for (uint16_t v : {uint16_t(control >> 8), uint16_t(control & 0xFF), uint16_t(high ? high : address),
                                   address, data_reg})
                    data.push_back(static_cast<char>(v & 0xFF));
                // The size counts the image alone, and the five record bytes lie behind it in
                // data. That is why the extended copy is passed and not buffer_.
                code = m->DownloadFlashRom(3, static_cast<int32_t>(buffer_.size()), data.data()) == 1 ? 0 : 5;
            } else if (buffer_.size() > 4095) {
                Report(Text(175));
                Busy(false);
                return;
            } else {
                code = m->DownloadFlashRom(0, static_cast<int32_t>(buffer_.size()),
                                           reinterpret_cast<const char*>(buffer_.data())) == 1
                           ? 0
                           : 5;
            }
        }
        if (kind <= 3) code = ClassicTransfer(true);
        if (kind == 4) code = UsbIceTransfer(true);
        if (code == -2) {
            Busy(false);
            return;
        }
        if (code == 0) {
            // A silent success leaves message_ empty, which DownloadEepromSilently returns to its
            // caller as the sign that all went well.
            if (!silent) Report(Text(38078));
        } else {
            Report(ResultText(code));
        }
    }
    Busy(false);
}

void CEEDataEditor::Upload() {
    const bool wasSilent = silent;
    // An upload shows its messages even in an editor marked silent; the old setting is put back on
    // both ways out.
    silent = false;
    Busy(true);
    message_.clear();
    auto report = [this](const std::string& t) { Report(t); };
    const int32_t kind = ConnectionKind();
    if (buffer_.empty()) {
        Report("m_pBuf is NULL");
    } else if (CheckConnection(services_, kind, report)) {
        int code = 4;
        hw::CMachine* m = TargetOf(services_);
        if (kind == 5 && m && EepromByIcp(services_.buildState->BuildChip())) {
            code = IcpTransfer(false);
        } else if (kind == 5 && m) {
            std::vector<char> data(buffer_.size());
            // This command answers 1 for success. The bytes go through a local copy, so a failed
            // read leaves the shown data alone.
            if (m->DownloadFlashRom(1, static_cast<int32_t>(data.size()), data.data()) == 1) {
                std::copy(data.begin(), data.end(), buffer_.begin());
                code = 0;
            }
        }
        if (kind <= 3) code = ClassicTransfer(false);
        if (kind == 4) code = UsbIceTransfer(false);
        if (code == -2) {
            Busy(false);
            silent = wasSilent;
            return;
        }
        if (code == 0) {
            edit_->viewport()->update();
            Report(Text(38080));
        } else {
            Report(ResultText(code));
        }
    }
    Busy(false);
    silent = wasSilent;
}

// The library's own code is returned as it is, with 0 for success and the rest left to ResultText;
// -2 means that the reason has been reported here.
int CEEDataEditor::ClassicTransfer(bool download) {
    // Without the library the transfer is not made: why, again.
    if (!EeportBound()) {
        Report(eeportError_);
        return -2;
    }
    const chipinfo::CChipInfo& chip = services_.buildState->BuildChip();
    const chipinfo::EepromPort port = chipinfo::GetEepromPort(chip);
    const int32_t size = static_cast<int32_t>(buffer_.size());
    const int32_t start = static_cast<int32_t>(port.start);
    std::vector<char> data(buffer_.begin(), buffer_.end());
    int32_t code;
    if (port.serial) {
        int32_t serialKind;
        // Only the MTP types 7 and 6 have a serial kind, 1 and 0 in that order. Any other type is
        // refused before the library is called.
        if (port.mtpType == 7) {
            serialKind = 1;
        } else if (port.mtpType == 6) {
            serialKind = 0;
        } else {
            Report(Text(38061));
            return -2;
        }
        code = download ? eeport_.write(data.data(), size, start, serialKind)
                        : eeport_.read(data.data(), size, start, serialKind);
    } else {
        code = download ? eeport_.writeInternal(data.data(), size, start) : eeport_.readInternal(data.data(), size, start);
    }
    // A failed read leaves the editor's bytes unchanged.
    if (!download && code == 0) std::copy(data.begin(), data.end(), buffer_.begin());
    return code;
}

namespace {

// The USB ICE's helper programs: set the enable and the strobe of the control register (reached
// through IAR1), wait for the strobe to clear, clear the register; the temporary break at 8 stops
// the chip there.
constexpr uint16_t kWriteHelper[9] = {0x3182, 0x3102, 0x3D02, 0x2802, 0x1F02, 0x0001, 0x0001, 0x0005, 0x2800};
// Must have as many words as the write helper, since the image and save buffers are sized from
// that one and nine words are copied for either direction.
constexpr uint16_t kReadHelper[9] = {0x3082, 0x3002, 0x3C02, 0x2802, 0x1F02, 0x0001, 0x0001, 0x0005, 0x2800};
constexpr uint16_t kHelperBreak = 8;

} // namespace

// Saves the chip's first nine program words, puts the helper there, and lets the chip run it once
// for each EEPROM byte with address and data passed in RAM. Afterwards the saved words go back and
// the chip is reset. Returns 0, a code for ResultText, or -2 when the reason has been shown.
int CEEDataEditor::UsbIceTransfer(bool download) {
    idecore::TargetService* s = services_.target;
    hw::CMachine* m = TargetOf(services_);
    project::CQXIdeProject* p = services_.projects->CurrentProject();
    const chipinfo::CChipInfo& chip = services_.buildState->BuildChip();
    const int failed = download ? 5 : 4;
    if (!s || !m || !p) return failed;
    const std::string option = build::ExistingCase(p->GetProjectFilePath("OPT"));
    if (!silent && !plat::FileExists(option)) {
        Report(Text(35));
        return -2;
    }
    // A serial EEPROM is not reached through the chip's registers: nothing is touched.
    const chipinfo::EepromPort port = chipinfo::GetEepromPort(chip);
    if (port.serial) {
        Report(plat::StrPrintf("%s Error:'EEDP' doesn't exist!", chip.m_sMcuName.c_str()));
        return -2;
    }
    plat::Module feed;
    auto load = feed.Load("flashfeed.dll") ? feed.Symbol<int (*)(const char*)>("DLL_QLOAD") : nullptr;
    if (!load) {
        Report(Text(37853, {"flashfeed.dll"}));
        return -2;
    }
    const int32_t size = static_cast<int32_t>(buffer_.size());
    progress_->setRange(0, size);
    progress_->setValue(0);
    progress_->show();
    debugger::CRunControl& run = s->Run();
    // The hold is taken after the last early return, so the one exit at the end is enough to
    // release it. The monitor's own polling would otherwise mix with the status polls below.
    services_.tools->SetMonitorBusy(true);
    int code = failed;
    // The program words the helper takes are put back afterwards, the debugged program being
    // the user's.
    char saved[sizeof kWriteHelper] = {};
    m->UploadCode(9, saved);
    // A silent run skips both the check for the option file and the option load; an interactive
    // one goes on only when the load answers 0.
    bool prepared = silent;
    if (!prepared) {
        // The option check's lines shown in the output pane.
        build::BuildHost headless;  // without a window the lines go to standard error
        build::DownloaderReports reports(feed, services_.buildHost ? *services_.buildHost : headless);
        prepared = load(plat::StrPrintf("/HIDE=%08X /MCU=%s \"%s\"", static_cast<unsigned>(services_.frame->ChannelWindow()),
                                        chip.m_sMcuName.c_str(), option.c_str())
                            .c_str()) == 0;
    }
    bool helper = false;
    if (prepared) {
        const uint16_t* words = download ? kWriteHelper : kReadHelper;
        char image[sizeof kWriteHelper];
        // Program words are sent low byte first: 0x3182 becomes 82 31.
        for (size_t i = 0; i < 9; ++i) {
            image[2 * i] = static_cast<char>(words[i] & 0xFF);
            image[2 * i + 1] = static_cast<char>(words[i] >> 8);
        }
        helper = m->DownloadCode(9, image) != 0;
    }
    if (helper) {
        m->PowerOnReset();
        run.PollTargetStatus();
        run.ClearTempBreak();
        // The mask 0xF1 clears bits 1 to 3 and keeps the rest: a status of 0xFF is written back as
        // 0xF1.
        m->WriteBreakStatus(m->ReadBreakStatus() & 0xF1);
        run.SetTempBreak(kHelperBreak);
        // The helper reaches the control register indirectly, so its address is put in place once
        // before the loop, low byte first: 0x0143 is written as 43 and 01.
        m->WriteRam(3, port.control & 0xFF);
        m->WriteRam(4, port.control >> 8);
        code = 0;
        for (int32_t i = 0; i < size && code == 0; ++i) {
            progress_->setValue(i);
            // The byte's address is split over two registers: for i = 0x123 the low one gets 0x23
            // and the high one 0x01. A chip without a high register gets the low part only.
            m->WriteRam(port.address, i & 0xFF);
            if (port.addressHigh) m->WriteRam(port.addressHigh, (i >> 8) & 0xFF);
            if (download) m->WriteRam(port.data, buffer_[size_t(i)]);
            // The status poll takes the temporary break away when it sees the chip stop.
            run.SetTempBreak(kHelperBreak);
            m->StartEmulation();
            // Until the chip stops at the break: at most 10 s, polled every 100 ms.
            int wait = 1;
            for (int t = 0; t < 100 && wait == 1; ++t) {
                run.PollTargetStatus();
                if (!run.monitor.connected) wait = -1;
                else if (!run.monitor.running) wait = 0;
                else {
                    s->PumpOneMessage();
                    s->Sleep(100);
                }
            }
            if (wait == 1) {
                // The helper is still running at this point, so the chip is stopped before the
                // saved program words are written back.
                m->StopEmulation();
                code = -1;
            } else if (wait == -1) {
                code = failed;
            } else if (!download) {
                buffer_[size_t(i)] = static_cast<uint8_t>(m->ReadRam(port.data));
            }
        }
        // The words are put back after a failed transfer as well. A failure here becomes the
        // result only when the transfer had worked, so that an earlier error is not replaced.
        if (m->DownloadCode(9, saved) == 0 && code == 0) code = failed;
    }
    progress_->hide();
    // The chip starts over from its reset, without the temporary break.
    for (int t = 0; t < 3; ++t) {
        m->PowerOnReset();
        s->Sleep(200);
        // Tries the reset up to three times, 200 ms apart, and stops as soon as the program
        // counter reads 1.
        if (m->ReadPc() == 1) break;
    }
    run.ClearTempBreak();
    services_.tools->SetMonitorBusy(false);
    return code;
}

// The emulated-EEPROM editor.

CEmulatedEditor::CEmulatedEditor(const idecore::FrameServices& services)
    : CDataEditorBase(services, "Emulated EEPROM", 2, true), mask_(EmulatedWordMask(services.buildState->BuildChip().m_wRomWidth)) {
    // A typed digit or character keeps the bits above the word's width 0.
    connect(edit_, &controls::CHexEdit::byteChanged, this, [this](int index, int) {
        // The offset comes from the grid and is checked before it indexes the buffer. Masking must
        // follow the parity rule of MaskWords, low byte at even offsets.
        if (index < 0 || static_cast<size_t>(index) >= buffer_.size()) return;
        buffer_[size_t(index)] &= static_cast<uint8_t>(index % 2 == 0 ? mask_ & 0xFF : mask_ >> 8);
        edit_->viewport()->update();
    });
    // Runs in the constructor's body, after mask_ has its value, because Setup loads the file and
    // AfterLoad applies the mask.
    Setup();
}

// The chip counts its emulated EEPROM in words of two bytes, so 32 words need 64 bytes.
size_t CEmulatedEditor::ChipSize() const { return 2 * size_t(services_.buildState->BuildChip().m_nEmulatedEeprom); }

// Clears the bits above the word's width in file data and blank fill alike: for 14 bits, a blank
// word FF FF is shown as 0x3FFF.
void CEmulatedEditor::AfterLoad() { MaskWords(buffer_.data(), buffer_.size(), mask_); }

void CEmulatedEditor::ApplyFill(const FillRequest& r) {
    FillWords(buffer_.data(), buffer_.size() / 2, r, mask_, &NextRandomByte);
}

// Returns 0 when done, -2 when a check failed before the chip was touched, 6 when the chip did not
// stop after its reset, and otherwise the code of the flash command.
int CEmulatedEditor::Transfer(bool download) {
    // Only a download in a silent editor stays without message boxes; say stores the text in
    // message_ in both cases.
    const bool interactive = !silent || !download;
    Busy(true);
    message_.clear();
    int code = -2;
    auto say = [&](const std::string& t) {
        message_ = t;
        if (interactive) IdeMessageBox(this, t, kInfo);
    };
    const int32_t kind = ConnectionKind();
    hw::CMachine* m = TargetOf(services_);
    if (buffer_.empty()) {
        say("Internal error:No Emulated Data");
    } else if (!Connected()) {
        idecore::TargetService* s = services_.target;
        if (s && s->OpenAdapter(6000))
            say(Text(85, {s->AdapterName()}));
        else
            say(Text(38062));
    } else if (kind != 5 || !m) {
        say(Text(198));
    } else {
        m->PowerOnReset();
        // The target must have stopped after its reset: up to 500 polls a millisecond apart.
        idecore::TargetService* s = services_.target;
        s->Run().PollTargetStatus();
        bool stopped = !s->Run().monitor.running;
        for (int i = 0; i < 500 && !stopped; ++i) {
            s->Sleep(1);
            s->Run().PollTargetStatus();
            s->PumpOneMessage();
            stopped = !s->Run().monitor.running;
        }
        if (!stopped) {
            code = 6;
        } else {
            std::vector<char> data(buffer_.begin(), buffer_.end());
            // Commands 4 (write) and 5 (read) answer 0 for success, unlike commands 0, 1 and 3 in
            // the EEPROM editor, which answer 1. The checks cannot be exchanged between the two
            // editors.
            code = m->DownloadFlashRom(download ? 4 : 5, static_cast<int32_t>(data.size()), data.data());
            if (!download && code == 0) std::copy(data.begin(), data.end(), buffer_.begin());
        }
        progress_->hide();
        if (code == 0) {
            if (download) {
                // When silent, message_ stays empty after a success, which the build's caller
                // takes as the good result.
                if (interactive) say(Text(38078));
            } else {
                // Bits read back above the word's width are cleared, as after loading a file, so
                // the grid and a later save hold only bits the word has.
                MaskWords(buffer_.data(), buffer_.size(), mask_);
                edit_->viewport()->update();
                say(Text(38080));
            }
        } else if (!EmulatedResultText(code).empty()) {
            say(EmulatedResultText(code));
        }
    }
    Busy(false);
    return code;
}

void CEmulatedEditor::Download() { Transfer(true); }
void CEmulatedEditor::Upload() { Transfer(false); }

// ---------------------------------------------------------------- the frame's side

CDataEditorBase* OpenDataEditor(const idecore::FrameServices& services) {
    // Null both when no editor was ever opened for these services and when the last one has
    // deleted itself.
    auto it = Editors().find(&services);
    return it == Editors().end() ? nullptr : it->second.data();
}

namespace {

// The chip's emulated-EEPROM page size handed to iceport; false after the message.
bool SetRomPageSize(const idecore::FrameServices& services, bool silent, std::string* message) {
    // Runs before an emulated editor is created. It looks up the page size by the chip's
    // programming index and gives it to the target service; an editor is not made when any of this
    // fails.
    auto say = [&](const std::string& t) {
        *message = t;
        if (!silent) IdeMessageBox(WindowOf(services), t, kInfo);
    };
    idecore::TargetService* s = services.target;
    if (!s || !s->HasEmulatedRomPageSize()) {
        say(Text(38063, {"EmulatedRomPageSize", "iceport.dll"}));
        return false;
    }
    const uint8_t index = chipinfo::TheBodyInfo().GetMcuEvProgrammingIndex(services.buildState->BuildChip().m_sMcuName);
    uint32_t size = 0;
    if (!shell::ToolChainChips().GetEmulatedRomPageSize(index, &size)) {
        say(Text(204));
        return false;
    }
    s->SetEmulatedRomPageSize(size);
    return true;
}

// A chip with EEPROM has its data editor for the two data kinds, and also when its program memory
// is flash; without EEPROM, the emulated editor when it emulates some.
bool ChipHasEditor(const idecore::FrameServices& services, const chipinfo::CChipInfo& chip) {
    if (chip.m_nEepromSize != 0)
        return chip.m_nEepromKind == 0 || chip.m_nEepromKind == 1 ||
               (services.window && VoiceTablesOf(services.window->Window()).FlashBody(chip.m_sMcuName));
    return chip.m_nEmulatedEeprom != 0;
}

} // namespace

void OnToolsDataEditor(const idecore::FrameServices& services) {
    const chipinfo::CChipInfo& chip = services.buildState->BuildChip();
    const bool emulated = chip.m_nEepromSize == 0 && chip.m_nEmulatedEeprom != 0;
    // One visible editor per frame: a second call brings the open one to the front, so two buffers
    // cannot compete for the same file.
    if (CDataEditorBase* open = OpenDataEditor(services)) {
        open->show();
        open->raise();
        open->activateWindow();
        return;
    }
    CDataEditorBase* editor = nullptr;
    if (emulated) {
        std::string message;
        if (!SetRomPageSize(services, false, &message)) return;
        editor = new CEmulatedEditor(services);
    } else {
        // Transfers are offered for EEPROM kind 0 only; with other kinds the editor works on the
        // file alone.
        editor = new CEEDataEditor(services, chip.m_nEepromKind == 0);
    }
    // Recorded before it is shown, so that notifications find the editor from then on. This also
    // replaces the null entry an earlier editor left behind.
    Editors()[&services] = editor;
    editor->show();
}

void NotifyDataEditor(const idecore::FrameServices& services, int kind) {
    CDataEditorBase* open = OpenDataEditor(services);
    if (!open || kind < 0 || kind > 3) return;
    const chipinfo::CChipInfo& chip = services.buildState->BuildChip();
    const bool emulatedOpen = dynamic_cast<CEmulatedEditor*>(open) != nullptr;
    switch (kind) {
    case 0: {
        project::CQXIdeProject* p = services.projects->CurrentProject();
        // The editor's type must match the chip as well: after a change from a chip with EEPROM to
        // one that only emulates it, the open byte editor does not fit and is closed instead of
        // reloaded.
        const bool fits = p && !p->m_bDefault && ChipHasEditor(services, chip) && emulatedOpen == (chip.m_nEepromSize == 0);
        if (!fits) {
            open->Exit();
            return;
        }
        open->Notify(0, 0);
        return;
    }
    case 1: open->Notify(1, services.frame->State().monitor.m_bRunning ? 1 : 0); return;
    case 2: open->Notify(2, emulatedOpen || chip.m_nEepromKind == 0 ? 1 : 0); return;
    case 3: open->Notify(3, services.frame->State().monitor.m_bConnected ? 1 : 0); return;
    default: return;
    }
}

void SaveOpenDataEditor(const idecore::FrameServices& services) {
    if (CDataEditorBase* open = OpenDataEditor(services))
        if (open->Modified()) open->Save();
}

void SetDataEditorAdapterType(const idecore::FrameServices& services, std::function<int32_t()> type) {
    // An empty function removes the entry. An editor that has already bound the engine keeps the
    // type it was given then.
    if (type) AdapterTypes()[&services] = std::move(type);
    else AdapterTypes().erase(&services);
}

// Returns an empty text for success and otherwise the last message. The hidden editor is not
// entered in the Editors map, so an editor the user has open is left alone; the data sent is what
// the MEM file holds.
std::string DownloadEepromSilently(const idecore::FrameServices& services, bool emulated) {
    std::string message;
    if (emulated && !SetRomPageSize(services, true, &message)) return message;
    std::unique_ptr<CDataEditorBase> editor;
    if (emulated) editor = std::make_unique<CEmulatedEditor>(services);
    else editor = std::make_unique<CEEDataEditor>(services, services.buildState->BuildChip().m_nEepromKind == 0, true);
    // The unique_ptr owns this editor, so it must not also delete itself when closed.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    // Needed for the emulated editor, whose constructor has no silent argument; it must be set
    // before the download starts.
    editor->silent = true;
    editor->Download();
    return editor->MessageText();
}

// The handlers keep sv and use it long after this call, so the services must live as long as the
// registered commands. With a null sv the menu entry is still added, but its rule gives no answer.
void RegisterDataEditors(idecore::CommandRegistry& r, const idecore::FrameServices* sv) {
    r.Add({.id = kToolsDataEditor, .menu = "&Tools", .weight = 102, .text = "D&ata Editor",
           .handler = [sv] { OnToolsDataEditor(*sv); },
           .rule = [sv](const idecore::FrameState& s) -> std::optional<idecore::CommandUi> {
               if (!sv) return std::nullopt;
               const chipinfo::CChipInfo& chip = sv->buildState->BuildChip();
               idecore::CommandUi ui = idecore::Enabled(!s.projectIsPlaceholder && ChipHasEditor(*sv, chip));
               const bool emulated = chip.m_nEepromSize == 0 && chip.m_nEmulatedEeprom != 0;
               // The same command carries two names: a chip without EEPROM that emulates some
               // shows the emulated title, the others the plain editor's.
               ui.text = emulated ? "&Emulated EEPROM" : "D&ata Editor";
               ui.prompt = emulated ? "&Emulated EEPROM" : "&Data Editor";
               return std::optional(ui);
           }});
    // The open editor follows the project's chip, or closes when the chip has no such memory.
    r.AddSetup([sv] {
        if (!sv || !sv->projectSetup) return;
        sv->projectSetup->OnProjectSetUp([sv](bool hasChip) {
            // Sent first and also without a chip, since this is the notice that closes an editor
            // that no longer fits; the button states that follow only matter when there is a chip.
            NotifyDataEditor(*sv, 0);
            if (!hasChip) return;
            NotifyDataEditor(*sv, 2);
            NotifyDataEditor(*sv, 3);
        });
    });
    r.AddSetup([sv] {
        idecore::TargetService* t = sv ? sv->target : nullptr;
        if (!t) return;
        t->AddPaneRefresher(0xFFFFFFFFu, [sv] {
            // The order decides the result: for a connected chip that is running, kind 3 enables
            // the transfer buttons and kind 1 then disables them again.
            NotifyDataEditor(*sv, 3);
            NotifyDataEditor(*sv, 1);
        });
    });
}

} // namespace shellapp
