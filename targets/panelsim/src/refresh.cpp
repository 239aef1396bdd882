// The LCD memory refresh: one fetch from the source and the step it asks for.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "machine/machine.h"
#include "panel.h"
#include "platform/le.h"
#include "platform/strings.h"
#include "state.h"

namespace panelsim {

// A simulator that opens is handed to AttachSimulator, which starts the run; the failing paths
// never set m_bRunning.
int CPanel::OpenSource(int kind, const std::string& name, const plat::LoadOptions& options) {
    m_nSource = kind;
    if (kind == kSourceSimulator) {
        if (!m_module.Load(name, options)) {
            ShowMessage("Error 0011 : Unable to load simulator.");
            return 1;
        }
        SimulatorEntries e;
        e.instruction = m_module.Symbol<unsigned char (*)()>("GetLCDSInstruction");
        e.operand = m_module.Symbol<void (*)(int, char*)>("GetLCDSOperand");
        e.comNumber = m_module.Symbol<int (*)()>("GetCOMNumber");
        // All three entries must be there before attaching, because AttachSimulator and FetchImage
        // call through them without a null check.
        if (!e.instruction || !e.operand || !e.comNumber) {
            m_module.Unload();
            ShowMessage("Error 0012 : Unable to initialize the simulator for the panelsim.");
            return 1;
        }
        AttachSimulator(e);
        return 0;
    }
    if (kind == kSourceDriver) {
        // No kernel capture driver exists on this platform.
        ShowMessage("Error 0008 : Unable to load driver.");
        return 1;
    }
    return 1;
}

// LCD type 9 in two-bit mode with simulation mode 1 gives 0x900 | 0x10000 | 0x100000 = 0x110900.
// The masks keep an oversized type or mode out of the neighbouring fields.
int CaptureParameter(int lcdType, bool twoBit, int simulationMode) {
    return (lcdType & 0xFF) << 8 | (twoBit ? 1 << 16 : 0) | (simulationMode & 0x0F) << 20;
}

// Source, length and running flag are set only once the monitor has been accepted. A port kind
// other than 5 is no error: the library is unloaded without a message and 0 tells the caller to
// try another way.
int CPanel::OpenEmulationLcd(const LcdAreaRecord& area, const plat::LoadOptions& options) {
    static const char kLibrary[] = "iceport.dll";
    if (!m_module.Load(kLibrary, options)) {
        ShowMessage(plat::StrPrintf("Cannot load %s for connection!", kLibrary));
        return -1;
    }
    // The machine pointer came from the library, so it is dropped along with the module.
    auto fail = [&](const std::string& text) {
        ShowMessage(text);
        m_machine = nullptr;
        m_module.Unload();
        return -1;
    };
    auto missing = [&](const char* name) { return fail(plat::StrPrintf("Cannot map DLL function %s for simulation!", name)); };
    auto xconnect = m_module.Symbol<int32_t (*)(int32_t)>("xconnect");
    if (!xconnect) return missing("xconnect");
    auto getport = m_module.Symbol<int32_t (*)()>("getport");
    if (!getport) return missing("getport");
    if (getport() != 5) {
        m_module.Unload();
        return 0;
    }
    if (!xconnect(5)) return fail("Not connected to OCDS!");
    auto setMode = m_module.Symbol<hw::CMachine* (*)(const char*)>("SetExecMode");
    if (!setMode) return missing("SetExecMode");
    m_machine = setMode("Emulation");
    if (!m_machine) return fail("The function SetExecMode failed.");
    if (area.channel >= 4) return fail(" Monitor select must below 4,please check cfg file");
    if (area.length == 0) return fail("LCD length is 0,please check cfg file");
    // Area, first RAM address, length, and where in the mirror: the LCD bytes come first.
    uint8_t record[5] = {area.channel, uint8_t(area.start), uint8_t(area.start >> 8), area.length, 0};
    // The RAM address goes low byte first: a start of 0x0180 is sent as 0x80, 0x01.
    if (!m_machine->Control(11, record)) return fail("Failed to monitor ram.");
    m_nLcdLength = area.length;
    m_nSource = kSourceEmulator;
    m_bRunning = true;
    return 1;
}

// A library that does not load or lacks LCDInitialize fails without a message; the later failures
// show one.
int CPanel::OpenIceportLcd(int captureParameter, const plat::LoadOptions& options) {
    if (!m_module.Load("iceport.dll", options)) return -1;
    IceportEntries e;
    e.initialize = m_module.Symbol<int (*)(int*, int*)>("LCDInitialize");
    if (!e.initialize) {
        m_module.Unload();
        return -1;
    }
    e.readBlock = m_module.Symbol<int (*)(int, char*)>("LCDReadBlock");
    // Bound only to be there, as the capture needs them.
    const char* names[] = {"LCDReadBlock", "LCDQX95ChangingCOM", "READ_CORE", "LCDGetCOMNumber"};
    // LCDReadBlock is in this list too, which is what proves e.readBlock non-null before
    // FetchImage calls it.
    for (const char* name : names) {
        if (!m_module.Symbol<void (*)()>(name)) {
            ShowMessage(plat::StrPrintf("Cannot map DLL function %s for simulation!", name));
            m_module.Unload();
            return -1;
        }
    }
    // Kept in a member because FetchImage passes the same parameter again when it restarts the
    // capture after a halt.
    m_iceParameter = captureParameter;
    int count = 0;
    if (!e.initialize(&m_iceParameter, &count)) {
        ShowMessage("USB: Device IO error!");
        m_module.Unload();
        return -1;
    }
    // Below 100 the count is the COM number; from 100 up it carries a failure phase in its
    // hundreds, so 300 reports phase 3.
    if (count >= 100) {
        ShowMessage(plat::StrPrintf("USB:Get COM number failed-phase %d.\nDevice not ready!", count / 100));
        m_module.Unload();
        return -1;
    }
    AttachIceport(e, count);
    return 1;
}

void CPanel::AttachSimulator(const SimulatorEntries& entries) {
    m_sim = entries;
    m_nSource = kSourceSimulator;
    m_nComNumber = m_sim.comNumber();
    m_bRunning = true;
}

void CPanel::AttachIceport(const IceportEntries& entries, int comNumber) {
    m_ice = entries;
    m_nSource = kSourceIceport;
    m_nComNumber = comNumber;
    m_bRunning = true;
}

// Fills m_fetch and returns the code that ApplyRecord carries out, or a status from 240 up that
// ends the run. A source with no case here keeps 255.
int CPanel::FetchImage() {
    const SharedState& s = Shared();
    int status = 255;
    switch (m_nSource) {
    case kSourceSimulator: {
        int code = m_sim.instruction();
        // The engine's code is an unsigned char, so it can itself be an ending status. The operand
        // is fetched for that same code.
        m_sim.operand(code, reinterpret_cast<char*>(m_fetch.data()));
        status = code;
        break;
    }
    case kSourceIceport: {
        // Eight COMs make 64 bytes, or 128 in two-bit mode. LCD types 240 and 241 read a fixed
        // length whatever the COM number is.
        int length = m_nComNumber * (s.g_bEcbMode ? 16 : 8);
        if (s.LcdType == 240) length = 264;
        if (s.LcdType == 241) length = 328;
        // Keeps the read inside m_fetch: 99 COMs in two-bit mode would ask for 1584 bytes and are
        // cut to 1280.
        length = std::clamp(length, 0, kPlaneBytes);
        if (m_ice.readBlock(length, reinterpret_cast<char*>(m_fetch.data())) == 0x55AA) m_nComNumber = 0;
        if (s.LcdType == 240 || s.LcdType == 241) RemapWideLcd();
        if (m_nComNumber == 0 && m_fetch[0] == 0x55 && m_fetch[1] == 0xAA) {
            // The target is halted: capture again, which also gives the COM number back.
            int count = 0;
            // If the restart fails, the COM number stays 0, which Caption shows as HALT. Status 20
            // then leaves the picture as it was.
            if (m_ice.initialize && m_ice.initialize(&m_iceParameter, &count) && count < 100) m_nComNumber = count;
            status = 20;
        } else {
            status = 1;
        }
        break;
    }
    case kSourceEmulator: {
        // Code 0 makes ApplyRecord stop the refresh.
        if (!m_machine) return 0;
        // The mirror's LCD bytes: data pointer, space 5, offset 0, the LCD length, in bytes.
        uint8_t record[sizeof(void*) + 11] = {};
        // With 8-byte pointers the record has 19 bytes: the pointer at 0, the space at 8 and the
        // length from 13, low byte first. The rest stay zero. memcpy avoids an unaligned pointer
        // store into the byte array.
        void* data = m_fetch.data();
        std::memcpy(record, &data, sizeof data);
        record[sizeof data] = 5;
        record[sizeof data + 5] = uint8_t(m_nLcdLength);
        record[sizeof data + 6] = uint8_t(m_nLcdLength >> 8);
        m_machine->Control(135, record);
        status = 1;
        break;
    }
    default:
        break;
    }
    return status;
}

std::string CPanel::Caption() const {
    switch (m_nSource) {
    case kSourceSimulator:
    case kSourceEmulator:
        return "Running Simulation...";
    case kSourceDriver:
    case kSourceIceport:
        return m_nComNumber == 0 ? "Running Emulation... HALT" : "Running Emulation...";
    default:
        return "";
    }
}

std::string CPanel::StatusText(int status) {
    char text[64];
    // Status 241 reads as error code 2. The 245 that RefreshOnce returns has no text of its own
    // and ends as "Error Code=f5".
    if (status >= 240 && status <= 242) {
        std::snprintf(text, sizeof text, "ReadBlock error--Error code %d", status - 239);
        return text;
    }
    switch (status) {
    case 243: return "Device IO error!";
    case 244: return "Get code from file failed!";
    case 254: return "COM number changed, please restart simulation!";
    case 255: return "Undefined simulation mode!";
    default:
        std::snprintf(text, sizeof text, "Error Code=%lx", static_cast<unsigned long>(status));
        return text;
    }
}

// Cases that break go on to Render; those that return leave the picture undrawn. A result of -1
// becomes status 245 in RefreshOnce.
int CPanel::ApplyRecord(int code, const uint8_t* b) {
    switch (code) {
    case 0:
        StopRefresh();
        return 0;
    case 1:
        // Works on m_fetch, not on b, so the fetched image must still be there.
        ApplyImage();
        break;
    case 2: SetSegmentOn(b[0], b[1]); break;
    case 3: SetSegmentOff(b[0], b[1]); break;
    case 4: ToggleSegment(b[0], b[1]); break;
    case 5:
        for (int c = 0; c < m_nComCount; ++c) SetSegmentOn(b[0], c);
        break;
    case 6:
        for (int c = 0; c < m_nComCount; ++c) SetSegmentOff(b[0], c);
        break;
    case 7:
        for (int seg = 0; seg < m_nSegCount; ++seg) SetSegmentOn(seg, b[0]);
        break;
    case 8:
        for (int seg = 0; seg < m_nSegCount; ++seg) SetSegmentOff(seg, b[0]);
        break;
    case 9: {
        // The bytes 0xF4, 0x01 give 500 ms. Without a replacement wait, the calling thread sleeps.
        unsigned ms = plat::GetU16LE(b);
        if (wait) wait(ms);
        else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        break;
    }
    case 16: SetAllOn(); break;
    case 17: SetAllOff(); break;
    case 18: InvertAll(); break;
    case 19: {
        int segs = plat::GetU16LE(b), coms = plat::GetU16LE(b + 2);
        // The source may have more lines than the panel but not fewer: a panel of 20 SEG and 4 COM
        // refuses a source with 3 COM.
        if (segs < m_nSegCount || coms < m_nComCount) {
            ShowMessage("Error 0013 : Incorrect COM/segment.");
            return -1;
        }
        return 0;
    }
    case 20:
        return 0;
    default:
        return -1;
    }
    Render();
    return 0;
}

// Clearing m_fetch first leaves zeros behind a short read. A stop by code 0 also returns 0, so the
// caller has to check Running() to notice it.
int CPanel::RefreshOnce() {
    m_fetch.fill(0);
    ClearFocus();
    int status = FetchImage();
    if (status >= 240) return status;
    // ApplyImage rearranges m_fetch in place; the copy keeps the operand bytes as fetched.
    std::array<uint8_t, kPlaneBytes> buffer = m_fetch;
    return ApplyRecord(status, buffer.data()) < 0 ? 245 : 0;
}

void CPanel::StopRefresh() {
    m_bRunning = false;
    if (m_nSource == kSourceSimulator || m_nSource == kSourceIceport) m_module.Unload();
    // The entries point into the library, so none may outlive the run. With the source set to
    // none, a further FetchImage gives 255.
    m_sim = {};
    m_ice = {};
    m_machine = nullptr;
    m_nSource = kSourceNone;
}

// Turns one byte per SEG, with bit c for COM c, into the display plane's layout: m_fetch[3] = 0x05
// sets SEG 3 at COM 0 and COM 2. It builds in a separate array, since writing in place would
// destroy bytes still to be read.
void CPanel::RemapByteColumns() {
    std::array<uint8_t, kPlaneBytes> out{};
    int coms = std::min(m_nComCount, 8);
    for (int s = 0; s < std::min(m_nSegCount, 128); ++s)
        for (int c = 0; c < coms; ++c)
            if ((m_fetch[s] >> c) & 1) SetBit(out, s, c, 1);
    std::copy_n(out.begin(), std::clamp(m_nImageSize, 0, kPlaneBytes), m_fetch.begin());
}

// Here each group of eight COMs has its own run of one byte per SEG. With 40 SEGs, COM 10 and SEG
// 3 are found in byte 43, bit 2.
void CPanel::RemapColumnMajor() {
    std::array<uint8_t, kPlaneBytes> out{};
    for (int c = 0; c < m_nComCount; ++c)
        for (int s = 0; s < std::min(m_nSegCount, 128); ++s) {
            int64_t at = int64_t{c / 8} * m_nSegCount + s;
            // The index grows with s, so the rest of this COM lies outside as well.
            if (at >= kPlaneBytes) break;
            if ((m_fetch[at] >> (c & 7)) & 1) SetBit(out, s, c, 1);
        }
    std::copy_n(out.begin(), std::clamp(m_nImageSize, 0, kPlaneBytes), m_fetch.begin());
}

// Transposes bytes per SEG into eight rows of eight bytes, one row per COM: SEG 10 at COM 2 goes
// to byte 17, bit 2. Lines beyond the type's SEG and COM counts are dropped, and only the first 64
// bytes of m_fetch are replaced.
void CPanel::RemapWideLcd() {
    int segs = Shared().LcdType == 240 ? 33 : 41, coms = Shared().LcdType == 240 ? 4 : 8;
    std::array<uint8_t, 64> out{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            for (int n = 0; n < 8; ++n) {
                int seg = 8 * j + n;
                if (seg < segs && i < coms && ((m_fetch[seg] >> i) & 1)) out[8 * i + j] |= static_cast<uint8_t>(1 << n);
            }
    std::copy(out.begin(), out.end(), m_fetch.begin());
}

// Simulator and emulator images are first brought into the plane's layout; iceport's is taken as
// it comes. The quirks then move bytes for the chip, reading mostly from b because d is already
// being changed. A, B and C are tested independently, while of D to G at most one applies.
void CPanel::ApplyImage() {
    const SharedState& s = Shared();
    if (m_nSource == kSourceSimulator && s.LcdType == 9) RemapColumnMajor();
    else if (m_nSource == kSourceSimulator || m_nSource == kSourceEmulator) RemapByteColumns();
    int n = PlaneBytes(), half = n / 2;
    std::array<uint8_t, kPlaneBytes>& d = m_display;
    const std::array<uint8_t, kPlaneBytes>& b = m_fetch;
    std::copy_n(b.begin(), n, d.begin());
    const auto& q = s.ChipQuirk;
    // With 8 COMs the image belongs in the second half, and the first is blanked.
    if (q[QuirkC] && m_nComNumber == 8) {
        std::fill_n(d.begin(), half, 0);
        std::copy_n(b.begin(), half, d.begin() + half);
    }
    if (q[QuirkB]) {
        // The second half replaces the first; then bytes 4 and 5 of each row move to its start and
        // bytes 2 and 3 are cleared.
        std::copy_n(b.begin() + half, half, d.begin());
        for (int r = 0; r < 8; ++r) {
            uint8_t* row = &d[8 * r];
            row[0] = row[4];
            row[1] = row[5];
            row[2] = row[3] = 0;
        }
    }
    if (q[QuirkA]) {
        std::copy_n(b.begin() + half, half, d.begin());
        for (int r = 0; r < 8; ++r) {
            uint8_t* row = &d[8 * r];
            // Moves 20 bits, from bit 28 of the row, down to bit 0. With row[3] = 0xA0 and row[4]
            // = 0x5C, row[0] becomes 0xCA. row[3] is cleared last because row[0] needs its high
            // nibble.
            row[0] = static_cast<uint8_t>((row[3] >> 4) | (row[4] << 4));
            row[1] = static_cast<uint8_t>((row[4] >> 4) | (row[5] << 4));
            row[2] = static_cast<uint8_t>(row[5] >> 4);
            row[3] = 0;
        }
    }
    if (q[QuirkD]) {
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 4; ++k) {
                // The right half of each row moves to the left half of the row 64 bytes on: for r
                // = 1, k = 0, b[12] goes to d[72] and d[12] is cleared.
                d[64 + 8 * r + k] = b[8 * r + 4 + k];
                d[8 * r + 4 + k] = 0;
            }
    } else if (q[QuirkE]) {
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 2; ++k) {
                d[64 + 8 * r + k] = b[8 * r + 6 + k];
                d[8 * r + 6 + k] = 0;
            }
        // Appends the second block's first four bytes after the two just moved: in row 0,
        // b[64..67] land in d[66..69]. They must come from b, as d[64] and d[65] are already
        // overwritten.
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 4; ++k) d[66 + 8 * r + k] = b[64 + 8 * r + k];
    } else if (q[QuirkF]) {
        for (int r = 0; r < 8; ++r)
            for (int k = 0; k < 2; ++k) {
                // In row 0, b[2] and b[3] go to d[64] and d[65], and their old places are cleared.
                d[64 + 8 * r + k] = b[8 * r + 2 + k];
                d[8 * r + 2 + k] = 0;
            }
    } else if (q[QuirkG] && m_nComCount == 8) {
        std::copy_n(b.begin(), 64, d.begin());
        // The second 64 bytes are placed from byte 128 on.
        std::copy_n(b.begin() + 64, 64, d.begin() + 128);
    }
}

} // namespace panelsim
