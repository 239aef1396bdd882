/*
 * Turns the XML text of one description file into an IspModeRecord. The record comes from
 * NewModeRecord with its transport's defaults, and ParseIspDescription then overwrites just what
 * the file states, so a value the file leaves out keeps its default. It walks the root's children
 * once, in file order: MCU elements go through ReadMcu into the chip table, System elements
 * through ReadField and ReadModeSettings into the record. The record's mode decides which
 * transport values are read and must therefore be set before parsing.
 */
#include "ispdesc/ispdesc.h"

#include <cstdlib>
#include <pugixml.hpp>

#include "platform/numparse.h"
#include "platform/text.h"

namespace ispdesc {

namespace {

// An element's text counts only when it has no child elements.
std::string ElementText(const pugi::xml_node& node) {
    // The pieces are joined because a text may be split between plain text and CDATA sections:
    // 12<![CDATA[34]]> reads as "1234".
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        // A child element discards the text gathered so far too, so
        // <Baud_rate><x>9600</x></Baud_rate> counts as empty.
        if (c.type() == pugi::node_element) return {};
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    }
    return text;
}

// Decimal and hexadecimal texts as the C library reads them: leading blanks skipped, the number
// ends at the first character that does not fit.
uint32_t ReadUnsigned(const pugi::xml_node& node, int base) {
    std::string text = ElementText(node);
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, base));
}

// A missing element leaves the field alone, while one that is present but holds no number sets it
// to 0. The cast keeps the low bits that fit the field: hexadecimal 1A5 read into an 8-bit field
// becomes 0xA5.
template <class T>
void ReadField(const pugi::xml_node& parent, const char* name, int base, T& field) {
    if (pugi::xml_node n = parent.child(name)) field = static_cast<T>(ReadUnsigned(n, base));
}

bool ReadMcu(const pugi::xml_node& mcu, IspChip& chip) {
    pugi::xml_node name = mcu.child("Name"), erase = mcu.child("IapErasePageSize"), code = mcu.child("BLCodeSize"),
                   crom = mcu.child("CROM2PROM");
    // All four elements are checked before the chip is touched; the caller skips the chip on false
    // and goes on with the file.
    if (!name || !erase || !code || !crom) return false;
    chip.chipName = ElementText(name);
    chip.erasePageSize = plat::AtoI32(ElementText(erase));
    chip.bootloaderCodeSize = plat::AtoI32(ElementText(code));
    chip.bootloaderVersion = code.attribute("version").value();
    // In pugixml an absent attribute has the value "", so a bare <CROM2PROM/> passes the check
    // above and gets both defaults.
    chip.crom2promAp = ReadIspNumber(crom.attribute("AP").value(), 0x1000);
    chip.crom2promBl = ReadIspNumber(crom.attribute("BL").value(), 0x2A0);
    if (pugi::xml_node macros = mcu.child("Macro"))
        for (pugi::xml_node m = macros.first_child(); m; m = m.next_sibling())
            if (m.type() == pugi::node_element) chip.macros[m.name()] = m.attribute("Value").value();
    // Option sources are kept in file order with duplicates, unlike the macros, where a later
    // element of the same name overwrites the earlier value.
    if (pugi::xml_node files = mcu.child("OptionSourceFile"))
        for (pugi::xml_node f = files.first_child(); f; f = f.next_sibling())
            if (f.type() == pugi::node_element)
                chip.optionSources.push_back({f.attribute("Name").value(), f.attribute("Type").value()});
    return true;
}

// The transport's own children of a System element; false fails the file.
bool ReadModeSettings(const pugi::xml_node& sys, IspModeRecord& r) {
    switch (r.mode) {
    case kModeUart: {
        pugi::xml_node rates = sys.child("Baud_rate");
        if (!rates) return false;
        // Without this a second System element would add its rates to those of the first instead
        // of replacing them.
        r.baudRates.clear();
        std::string list = ElementText(rates);
        size_t start = 0;
        // The <= is harmless at the end of the text: "9600,,115200" is cut at starts 0, 5 and 6,
        // then start becomes 13, past the size of 12, and the loop ends. An empty list makes one
        // pass and yields nothing.
        while (start <= list.size()) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            std::string item = plat::Trim(list.substr(start, comma - start));
            if (!item.empty()) r.baudRates.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 10)));
            start = comma + 1;
        }
        return !r.baudRates.empty();
    }
    case kModeSpi:
        ReadField(sys, "SPI_DataRate", 10, r.spi.dataRate);
        ReadField(sys, "SPI_Order", 10, r.spi.order);
        ReadField(sys, "SPI_Mode", 10, r.spi.mode);
        ReadField(sys, "SPI_Delay", 10, r.spi.delay);
        ReadField(sys, "SPI_EnableCS", 10, r.spi.enableCs);
        return true;
    case kModeIic:
        ReadField(sys, "IIC_DataRate", 10, r.iic.dataRate);
        ReadField(sys, "IIC_Mode", 10, r.iic.mode);
        ReadField(sys, "IIC_Delay", 10, r.iic.delay);
        ReadField(sys, "IIC_Address", 10, r.iic.address);
        ReadField(sys, "IIC_EnableWrite", 10, r.iic.enableWrite);
        return true;
    // A mode without values of its own, such as kModeAny, has nothing to read here and cannot
    // fail.
    default: return true;
    }
}

} // namespace

IspModeRecord NewModeRecord(int mode) {
    IspModeRecord r;
    r.mode = mode;
    // IIC and kModeAny keep the 0 of the struct for both the time-out and the erase delay.
    if (mode == kModeUart || mode == kModeSpi) r.eraseDelay = 1200;
    if (mode == kModeUart) r.timeOut = 80;
    if (mode == kModeSpi) r.timeOut = 200;
    return r;
}

int ReadIspNumber(const char* text, int defaultValue) {
    // The default stands in for null and "" alone; a text of blanks goes on to the number parser.
    if (!text || !*text) return defaultValue;
    return static_cast<int>(plat::ParseSettingsNumber(text, 0).value);
}

// The record is filled as the walk goes on, so after NoBaudRates or DelayTooLong it holds
// everything read up to that point, and onChip may already have seen chips. Use its contents after
// Ok.
ParseStatus ParseIspDescription(std::string_view xml, IspModeRecord& record,
                                const std::function<void(const IspChip&)>& onChip) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) return ParseStatus::NotXml;
    pugi::xml_node root = doc.document_element();
    if (!root) return ParseStatus::NotXml;
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // MCU and System match in any letter case, but the names of their children must match
        // exactly.
        if (plat::IEquals(child.name(), "MCU")) {
            IspChip chip;
            if (!ReadMcu(child, chip)) continue;
            // The callback has to run before the chip is moved into the table, which empties it.
            if (onChip) onChip(chip);
            std::string key = chip.chipName;
            record.chips[key] = std::move(chip);
        } else if (plat::IEquals(child.name(), "System")) {
            ReadField(child, "Signature", 16, record.signature);
            ReadField(child, "Bootloader_Ver", 16, record.bootloaderVersion);
            ReadField(child, "FW_Ver", 16, record.fwVersion);
            ReadField(child, "TimeOut", 10, record.timeOut);
            ReadField(child, "Erase_DelayTime", 10, record.eraseDelay);
            ReadField(child, "Program_DelayTime", 10, record.programDelay);
            ReadField(child, "Reboot_CmdAckDelayTime", 10, record.rebootAckDelay);
            // The transport's values are read before the delays are checked, so a UART file with
            // both faults reports NoBaudRates.
            if (!ReadModeSettings(child, record)) return ParseStatus::NoBaudRates;
            // A program waits these out: a file may not make it wait without end.
            for (uint32_t ms : {record.timeOut, record.eraseDelay, record.programDelay, record.rebootAckDelay})
                if (ms > kMaxDelayMs) return ParseStatus::DelayTooLong;
        }
    }
    return ParseStatus::Ok;
}

} // namespace ispdesc
