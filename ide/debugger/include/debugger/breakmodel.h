// The break model's value classes as projects store them: where a break stops (LOCATION), the
// value forms a data access must carry (QFORM), one break (CSymbolicBreak), the breakpoint list
// (CBreakpoint) and the trace settings (CTraces), with their archive and XML forms.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/archive.h"
#include "store/archiveio.h"

namespace debugger {

class CDebugInfo;

// The 10 bytes of one break as the target's break registers take it.
using BreakHardwareRecord = std::array<uint8_t, 10>;

struct LOCATION {
    std::string m_sContextFile;  // never stored
    uint16_t m_type = 0;
    std::string m_sString1;
    std::string m_sString2;
    int32_t m_wValue = 0;
    int32_t m_wValue2 = -1;

    void Set(uint16_t type, std::string s1, std::string s2, int32_t v1, int32_t v2);
    // Same form, values and strings (strings without regard to case); the context is not compared.
    bool IsEqual(const LOCATION& other) const;
    // True for a valid location text; a failure leaves the empty form (the context is kept).
    bool Parse(std::string_view text);
    std::string Format() const;
    int GetBitCount() const;
    // The target address, mask and range end of the location; false when it has none.
    bool GetAddress(const CDebugInfo* info, bool code, uint16_t& address, uint16_t& mask,
                    uint16_t* rangeEnd = nullptr) const;

    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);  // m_wValue2 keeps its value
    // "m_sString1" is stored relative to the folder of the workspace file and joined with it on
    // reading.
    bool ExchangeXml(pugi::xml_node parent, int direction, const std::string& workspaceFile);
};

struct QFORM {
    uint16_t m_type = 0;
    uint16_t m_wValue = 0;
    std::string m_xValue;

    bool Parse(std::string_view text);  // a failure leaves the empty form
    std::string Format() const;
    int GetBitCount() const;
    // Value and mask of the form within `width` bits (4, 8 or 16); false when it does not fit.
    bool GetValueMask(int width, uint16_t& value, uint16_t& mask) const;

    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);
    bool ExchangeXml(pugi::xml_node parent, const char* name, int direction);
};

struct CSymbolicBreak {
    int32_t m_bRead = 0;
    int32_t m_bWrite = 0;
    int32_t m_bEnable = 1;
    uint16_t m_space = 0;
    LOCATION m_location;
    QFORM m_content;
    QFORM m_external;
    int32_t m_bValid = 0;

    void CopyFrom(const CSymbolicBreak& other) { *this = other; }
    // "+ {D/RW,40h,12h,}": enabled mark, kind, location, content and externals.
    std::string Format() const;
    bool ParseText(std::string_view text);
    int GetTypeCode() const;
    // The break register contents for a connection kind (5: on-chip debug).
    bool ToHardware(const CDebugInfo* info, int connectionKind, BreakHardwareRecord& out) const;
    void Store(plat::ArchiveWriter& ar) const;  // fields only, no object header
    void Load(store::ArchiveIn& ar);
    bool ExchangeXml(pugi::xml_node parent, int direction, const std::string& workspaceFile);
};

class CBreakpoint {
public:
    using List = std::list<std::unique_ptr<CSymbolicBreak>>;

    CBreakpoint() = default;
    CBreakpoint(const CBreakpoint& other) { CopyFrom(other); }
    CBreakpoint& operator=(const CBreakpoint& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }

    List m_list;
    uint16_t m_nOCDSBreak = 0;

    void DeleteAll() { m_list.clear(); }
    void CopyFrom(const CBreakpoint& other);
    // The first break equal to `b` by space, access flags, content form and value, content
    // pattern (with case) and location; m_list.end() when none.
    List::iterator FindBreak(const CSymbolicBreak& b);
    void Append(const CSymbolicBreak& b) { m_list.push_back(std::make_unique<CSymbolicBreak>(b)); }
    void SaveStrings(std::vector<std::string>& out) const;
    // One break per text; at the first text that does not parse the list is emptied and the
    // result is false.
    bool LoadStrings(const std::vector<std::string>& texts);

    void Store(plat::ArchiveWriter& ar) const;  // m_nOCDSBreak is not archived
    void Load(store::ArchiveIn& ar);
    bool ExchangeXml(pugi::xml_node parent, int direction, const std::string& workspaceFile);
};

class CTraces {
public:
    CTraces() { Reset(); }

    uint16_t m_wTraceMode = 0;
    uint16_t m_wTriggerMode = 0;
    CSymbolicBreak m_condA;
    CSymbolicBreak m_condB;
    CBreakpoint m_qualify;
    uint16_t m_wLoopCount = 0;
    uint16_t m_wForwardRate = 0;
    uint8_t m_byDepth = 3;

    void Reset();
    void CopyFrom(const CTraces& other) { *this = other; }
    void Store(plat::ArchiveWriter& ar) const;
    void Load(store::ArchiveIn& ar);
    // The trace settings have no XML form: nothing is stored or read, and the result is 1.
    bool ExchangeXml(pugi::xml_node, int) { return true; }
};

} // namespace debugger
