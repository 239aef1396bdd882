// The panel model: COM x SEG segment state, the pattern items drawn for the segments, and the
// 16-colour picture they are drawn into; with the panel and item records of the panel file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive.h"
#include "dib.h"
#include "mapfile.h"
#include "platform/module.h"

namespace hw {
class CMachine;
}

namespace panelsim {

inline constexpr int kPlaneBytes = 1280;

// The counts and picture size a panel can have: the COM and SEG lines of the chip's mask (64 x
// 128) and a picture the bitmap classes can make. A file that gives more is no panel file.
bool PanelShapeOk(int64_t coms, int64_t segs, int64_t width, int64_t height);

// Source kinds of the refresh.
enum SourceKind { kSourceNone = 1000, kSourceDriver = 1001, kSourceSimulator = 1003,
                  kSourceIceport = 1004, kSourceEmulator = 1006 };

class CItem {
public:
    CItem() = default;
    CItem(std::string name, int seg, int com, int x, int y, std::unique_ptr<BMP_File> bitmap);
    void SetPosition(int x, int y) { m_nX = x, m_nY = y; }
    void SetArea(int left, int top, int right, int bottom) { m_area = {left, top, right, bottom}; }
    bool AreaEmpty() const { return m_area[0] == m_area[2] || m_area[1] == m_area[3]; }

    std::array<int32_t, 4> m_area{};  // left, top, right, bottom
    int32_t m_nSeg = -1, m_nCom = -1;
    int32_t m_nX = -1, m_nY = -1;
    std::string m_strName;
    std::unique_ptr<BMP_File> m_pBitmap;
};

// The view's COM/SEG grid, told when a resize drops an item.
class PanelGrid {
public:
    virtual ~PanelGrid() = default;
    virtual void ClearCell(int row, int col) = 0;
};

// Where the picture goes; none in the headless core.
class PanelTarget {
public:
    virtual ~PanelTarget() = default;
    virtual void Show(const BMP16_File& picture) = 0;
};

// The simulator engine's LCD entries.
struct SimulatorEntries {
    unsigned char (*instruction)() = nullptr;
    void (*operand)(int code, char* buffer) = nullptr;
    int (*comNumber)() = nullptr;
};
// iceport's LCD capture entries.
struct IceportEntries {
    int (*initialize)(int* parameter, int* count) = nullptr;
    int (*readBlock)(int length, char* buffer) = nullptr;
};

class CPanel {
public:
    CPanel(int family, int width, int height, int segs, int coms, PanelTarget* target = nullptr);

    void SetCounts(int segs, int coms);
    void Resize(int width, int height, PanelGrid* grid);
    void SetChipFamily(int family);
    void CreateBuffers(PanelTarget* target);

    CItem* FindItem(int seg, int com);
    void AddItem(std::unique_ptr<CItem> item);
    int RemoveItem(int seg, int com);

    void SetSegmentOn(int seg, int com);
    void SetSegmentOff(int seg, int com);
    void ToggleSegment(int seg, int com);
    void SetAllOn();
    void SetAllOff();
    void InvertAll();
    int GetLevel(int seg, int com) const;
    bool IsFocused(int seg, int com) const;
    void Focus(int seg, int com);
    void Unfocus(int seg, int com);
    void ClearFocus();
    void Render();
    void Present();

    int SegCount() const { return m_nSegCount; }
    int ComCount() const { return m_nComCount; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int ImageSize() const { return m_nImageSize; }
    int ChipFamily() const { return m_nChipFamily; }
    const std::vector<std::unique_ptr<CItem>>& Items() const { return m_items; }
    const BMP16_File& Picture() const { return m_picture; }
    std::array<uint8_t, kPlaneBytes>& Display() { return m_display; }
    std::array<uint8_t, kPlaneBytes>& Fetch() { return m_fetch; }

    // The refresh (statuses 240..255 end a run).
    // kind 1003 with the engine module's name or path; kind 1001 with a device name. 0 opened,
    // 1 or 2 failed (message shown); the kind is kept either way.
    int OpenSource(int kind, const std::string& name, const plat::LoadOptions& options = {});
    // The emulator's sources, both through iceport: the on-chip debug adapter's RAM monitor
    // mirroring the LCD memory (1 opened as source 1006, 0 the connection is another kind, -1
    // failed with its message), and the classic ICE's LCD capture with the capture parameter (1
    // opened as source 1004, negative failed).
    int OpenEmulationLcd(const LcdAreaRecord& area, const plat::LoadOptions& options = {});
    int OpenIceportLcd(int captureParameter, const plat::LoadOptions& options = {});
    void AttachSimulator(const SimulatorEntries& entries);
    void AttachIceport(const IceportEntries& entries, int comNumber);
    int FetchImage();
    int ApplyRecord(int code, const uint8_t* buffer);
    int RefreshOnce();
    void StopRefresh();
    bool Running() const { return m_bRunning; }
    int Source() const { return m_nSource; }
    int ComNumber() const { return m_nComNumber; }
    // The LCD window caption for the source after a fetch.
    std::string Caption() const;
    // The message of a status that ended a run.
    static std::string StatusText(int status);
    // How instruction 9 waits; the UI thread's sleep unless replaced.
    std::function<void(unsigned ms)> wait;

    // The panel record; loading reads the items' pattern files (panelFolder: the panel file's folder).
    void Store(Writer& w) const;
    void Load(Reader& r, const std::string& panelFolder);

    // Byte and bit of segment (SEG, COM) in the display and focus planes; -1 outside them.
    static int ByteOf(int seg, int com);

private:
    int PlaneBytes() const;  // the image size, doubled in two-bit mode, within the plane
    void SetBit(std::array<uint8_t, kPlaneBytes>& plane, int seg, int com, int value);
    bool Bit(const std::array<uint8_t, kPlaneBytes>& plane, int seg, int com) const;
    void RecomputeImageSize();
    std::unique_ptr<CItem> LoadItem(Reader& r, const std::string& panelFolder);
    void FindPattern(CItem& item, const std::string& panelFolder);

    int32_t m_nSegCount = 0, m_nComCount = 0;
    int32_t m_nWidth = 0, m_nHeight = 0;
    int32_t m_nImageSize = 0;
    int32_t m_nRowWidth = 8;
    std::array<uint8_t, kPlaneBytes> m_display{};
    std::array<uint8_t, kPlaneBytes> m_focus{};
    std::array<uint8_t, kPlaneBytes> m_fetch{};
    int m_nSource = kSourceNone;
    std::vector<std::unique_ptr<CItem>> m_items;
    PanelTarget* m_pTarget = nullptr;
    BMP16_File m_picture;
    int32_t m_nChipFamily = 0;

    void RemapByteColumns();
    void RemapColumnMajor();
    void RemapWideLcd();
    void ApplyImage();
    bool m_bRunning = false;
    int m_nComNumber = 0;
    plat::Module m_module;
    SimulatorEntries m_sim;
    IceportEntries m_ice;
    int m_iceParameter = 0;
    hw::CMachine* m_machine = nullptr;  // iceport's, in source 1006
    uint16_t m_nLcdLength = 0;
};

// The capture parameter the classic ICE is given: the parallel port (always the first) in bits
// 0-7, the LCD type's low byte in bits 8-15, two-bit mode in bit 16, the simulation mode in bits 20-23.
int CaptureParameter(int lcdType, bool twoBit, int simulationMode);

// Shows one of panelsim's messages in a message box with an OK button.
void ShowMessage(const std::string& text);
// The message of a (COM, SEG) the chip cannot drive.
std::string MaskMessage(int com, int seg);

} // namespace panelsim
