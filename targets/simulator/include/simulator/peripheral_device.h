// CPeripheralDevice: the contract between the peripheral manager and every virtual device
// plug-in. The manager calls a plug-in's devices only through these virtual operations, in
// this slot order, so the manager and all plug-ins compile against this one declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "simulator/peripheral_pin.h"

namespace sim {

// The view's drawing surface, valid for the duration of the call that receives it: the graphics
// functions, the background mode and text output. Devices may be handed none (headless runs) and
// then draw nothing. Colours are 0x00BBGGRR.
class DeviceContext {
public:
    virtual ~DeviceContext() = default;
    virtual void FillRect(int x, int y, int width, int height, uint32_t color) = 0;
    virtual void FrameRect(int x, int y, int width, int height, uint32_t color) = 0;
    virtual void Line(int x0, int y0, int x1, int y1, uint32_t color) = 0;
    virtual void Ellipse(int x, int y, int width, int height, uint32_t fill, uint32_t outline) = 0;
    // points holds x0, y0, x1, y1, ...
    virtual void Polygon(const int* points, int count, uint32_t fill, uint32_t outline) = 0;
    // Text whose top left corner is at (x, y), in the context's font and text colour.
    virtual void TextOut(int x, int y, const char* text) = 0;
    virtual void SetTextColor(uint32_t color) = 0;
    virtual void SetBackgroundTransparent(bool transparent) = 0;
};

// The layout file as a device sees it: bytes in and out, nothing else. A read that comes short
// fills the rest with zeros and marks the file failed, so a truncated layout is reported by its
// reader instead of leaving a device half loaded from garbage.
class DeviceFile {
public:
    virtual ~DeviceFile() = default;
    virtual void Write(const void* data, size_t size) = 0;

    void Read(void* data, size_t size) {
        size_t got = ReadSome(data, size);
        if (got < size) {
            std::memset(static_cast<char*>(data) + got, 0, size - got);
            failed_ = true;
        }
    }
    bool failed() const { return failed_; }

protected:
    // Reads up to size bytes; returns how many were read.
    virtual size_t ReadSome(void* data, size_t size) = 0;

private:
    bool failed_ = false;
};

// The device's part of the layout file for one pin: what Save writes and Load reads back.
// Save records the linked device's current name (and copies it into peerDeviceName); Load puts
// the name into both name and label and leaves the link fields holding the markers 0 or 1.
void SavePinBlock(DeviceFile& file, PeripheralPin& pin);
void LoadPinBlock(DeviceFile& file, PeripheralPin& pin);

// Linked to a real pin: not empty and past the markers a layout leaves until links are resolved.
inline bool HasResolvedLink(const PeripheralPin& pin) {
    return pin.peerPin && !IsLinkMarker(pin.peerPin);
}

// Phase 0 for an input pin in use: take bit `bit` of the linked pin's value.
inline void SampleInput(PeripheralPin& pin) {
    if (pin.usableBits && HasResolvedLink(pin)) pin.value = (pin.peerPin->value >> (pin.bit & 7)) & 1;
}

// Phase 1 for an output pin in use: commit nextValue and drive it onto bit `bit` of the linked
// pin, leaving that pin's other bits as they are.
inline void CommitOutput(PeripheralPin& pin) {
    if (!pin.usableBits) return;
    pin.value = pin.nextValue;
    if (!HasResolvedLink(pin)) return;
    uint8_t mask = static_cast<uint8_t>(1u << (pin.bit & 7));
    uint8_t& v = pin.peerPin->value;
    v = static_cast<uint8_t>((pin.nextValue & 1) ? (v | mask) : (v & ~mask));
}

class CPeripheralDevice {
public:
    // The slot the class library's run-time class query took; nobody calls it.
    virtual const void* GetRuntimeClass() const { return nullptr; }
    virtual ~CPeripheralDevice() = default;
    // The class library's archive hook; nobody calls it.
    virtual void Serialize(void* /*archive*/) {}

    virtual PeripheralPin* GetPins() { return m_pPins; }
    virtual int GetPinCount() { return m_nPinCount; }
    virtual int GetHeight() { return m_nHeight; }
    virtual int GetWidth() { return m_nWidth; }
    virtual int GetX() { return m_x; }
    virtual int GetY() { return m_y; }
    virtual int IsSelected() { return m_bSelected; }
    virtual int Draw(DeviceContext* dc) = 0;
    virtual void Properties() = 0;
    virtual int Simulate(DeviceContext* dc, int time_us, int phase) = 0;
    virtual void Save(DeviceFile& file) = 0;
    virtual void Load(DeviceFile& file) = 0;
    virtual void Reserved() {}
    virtual unsigned SetName(const char* name) {
        size_t n = name ? std::strlen(name) : 0;
        if (n >= sizeof m_szName) n = sizeof m_szName - 1;
        if (n) std::memcpy(m_szName, name, n);
        m_szName[n] = '\0';
        return static_cast<unsigned>(n + 1);
    }
    virtual void SetX(int x) { m_x = x; }
    virtual void SetY(int y) { m_y = y; }
    virtual bool SetSelected(int flag) { return (m_bSelected = flag != 0) != 0; }
    virtual int OnMouseDown(DeviceContext* /*dc*/, int /*x*/, int /*y*/) { return 0; }
    virtual int OnMouseUp(DeviceContext* /*dc*/, int /*code*/) { return 0; }
    virtual char* GetName() { return m_szName; }
    virtual char* GetTypeName() { return m_szTypeName; }

protected:
    CPeripheralDevice() = default;
    CPeripheralDevice(const CPeripheralDevice&) = delete;
    CPeripheralDevice& operator=(const CPeripheralDevice&) = delete;

    int m_nPinCount = 0;
    int m_x = 0;
    int m_y = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    char m_szName[64] = {};
    char m_szTypeName[64] = {};
    uint8_t m_bSelected = 0;
    PeripheralPin* m_pPins = nullptr;
};

// The factory every plug-in exports as "PMAIN": a new device placed at (x, y), or null.
using PeripheralFactory = CPeripheralDevice* (*)(int x, int y);
inline constexpr const char kPeripheralFactoryEntry[] = "PMAIN";

} // namespace sim
