// The ISP description reader: the transport values of the System element per mode, the number
// forms of the texts and attributes, and the elements that fail a file or drop a chip.
#include <gtest/gtest.h>

#include "ispdesc/ispdesc.h"

using namespace ispdesc;

namespace {

// IIC has no defaults of its own, so both its values are 0. The loop then parses a System element
// without any delays to show that the defaults survive the parse.
TEST(IspDescription, DefaultsPerMode) {
    struct Case {
        int mode;
        uint32_t timeOut, eraseDelay;
    } cases[] = {{kModeUart, 80, 1200}, {kModeSpi, 200, 1200}, {kModeIic, 0, 0}};
    for (const Case& c : cases) {
        IspModeRecord r = NewModeRecord(c.mode);
        EXPECT_EQ(r.timeOut, c.timeOut) << c.mode;
        EXPECT_EQ(r.eraseDelay, c.eraseDelay) << c.mode;
        EXPECT_EQ(r.signature, 0x55AA);
        // The Baud_rate is there for the UART case, which fails without one; the other two modes
        // ignore it.
        ASSERT_EQ(ParseIspDescription("<X><System><Baud_rate>9600</Baud_rate></System></X>", r), ParseStatus::Ok);
        EXPECT_EQ(r.timeOut, c.timeOut) << "a missing TimeOut keeps the default";
    }
}

// One System element (or chip) per case, checked through the field it sets.
TEST(IspDescription, SystemValues) {
    // Each case gives the inside of a System element, the status it must lead to, and a function
    // that picks the value to compare. Worked values: FW_Ver 123456 keeps its low 16 bits, 0x3456;
    // "1234Z5" ends at the Z; "  300ms" reads as 300, and with SPI_Order 1 the sum is 301. The
    // delay limit itself is accepted: 60000 passes and 60001 does not.
    struct Case {
        int mode;
        const char* system;
        ParseStatus status;
        std::function<uint32_t(const IspModeRecord&)> field;
        uint32_t value;
    } cases[] = {
        {kModeUart, "<Baud_rate>9600,,115200</Baud_rate>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.baudRates == std::vector<uint32_t>{9600, 115200} ? 1u : 0u; }, 1},
        {kModeUart, "<Baud_rate> 9600 , ,19200,</Baud_rate>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return static_cast<uint32_t>(r.baudRates.size()); }, 2},
        {kModeUart, "<TimeOut>5</TimeOut>", ParseStatus::NoBaudRates, nullptr, 0},
        {kModeUart, "<Baud_rate>,,</Baud_rate>", ParseStatus::NoBaudRates, nullptr, 0},
        {kModeUart, "<Baud_rate><x>9600</x></Baud_rate>", ParseStatus::NoBaudRates, nullptr, 0},
        {kModeSpi, "<Bootloader_Ver>1A5</Bootloader_Ver>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.bootloaderVersion; }, 0xA5},
        {kModeSpi, "<Signature> 0x12ab</Signature>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.signature; }, 0x12AB},
        {kModeSpi, "<Signature>1234Z5</Signature>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.signature; }, 0x1234},
        {kModeSpi, "<FW_Ver>123456</FW_Ver>", ParseStatus::Ok, [](const IspModeRecord& r) { return r.fwVersion; },
         0x3456},
        {kModeSpi, "<Erase_DelayTime>  300ms</Erase_DelayTime><SPI_Order>1</SPI_Order>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.eraseDelay + r.spi.order; }, 301},
        {kModeIic, "<IIC_Address>176</IIC_Address><IIC_EnableWrite>1</IIC_EnableWrite>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.iic.address + r.iic.enableWrite; }, 177},
        {kModeSpi, "<Erase_DelayTime>60000</Erase_DelayTime>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return r.eraseDelay; }, 60000},
        {kModeSpi, "<Reboot_CmdAckDelayTime>4000000000</Reboot_CmdAckDelayTime>", ParseStatus::DelayTooLong, nullptr, 0},
        {kModeIic, "<Program_DelayTime>60001</Program_DelayTime>", ParseStatus::DelayTooLong, nullptr, 0},
        {kModeIic, "<TimeOut>99999999</TimeOut>", ParseStatus::DelayTooLong, nullptr, 0},
        {kModeIic, "<Baud_rate>9600</Baud_rate>", ParseStatus::Ok,
         [](const IspModeRecord& r) { return static_cast<uint32_t>(r.baudRates.size()); }, 0},
    };
    // A fresh record for each case keeps one case's values out of the next.
    for (const Case& c : cases) {
        IspModeRecord r = NewModeRecord(c.mode);
        std::string xml = std::string("<SimIsp><System>") + c.system + "</System></SimIsp>";
        ASSERT_EQ(ParseIspDescription(xml, r), c.status) << c.system;
        // The failing cases carry no function, since their status is all there is to check.
        if (c.field) {
            EXPECT_EQ(c.field(r), c.value) << c.system;
        }
    }
}

// Two System elements in different letter case are both read, the second over the first. The rate
// list is replaced as a whole, not joined, while the TimeOut of 7 stays because the second element
// does not mention it. The root is called "a" here: its name plays no part.
TEST(IspDescription, LaterSystemElementsReplaceEarlierValues) {
    IspModeRecord r = NewModeRecord(kModeUart);
    ASSERT_EQ(ParseIspDescription("<a><system><Baud_rate>9600</Baud_rate><TimeOut>7</TimeOut></system>"
                                  "<SYSTEM><Baud_rate>4800,2400</Baud_rate></SYSTEM></a>",
                                  r),
              ParseStatus::Ok);
    EXPECT_EQ(r.baudRates, (std::vector<uint32_t>{4800, 2400}));
    EXPECT_EQ(r.timeOut, 7u);
}

TEST(IspDescription, ChipsAndTheirAttributes) {
    // Four chips, each there for one rule: the first has an empty BL attribute, the second lacks
    // CROM2PROM, the third is written in lower case with a binary AP, and the fourth repeats the
    // first one's name with another page size. The element Other is passed over.
    const char xml[] = R"(<SimIsp><Other/>
      <MCU><Name>QX48R30</Name><IapErasePageSize>64</IapErasePageSize><BLCodeSize version="2">1024</BLCodeSize>
        <CROM2PROM AP="1000h" BL=""/><Macro><A Value="1"/></Macro></MCU>
      <MCU><Name>QXNOCROM</Name><IapErasePageSize>64</IapErasePageSize><BLCodeSize>512</BLCodeSize></MCU>
      <mcu><Name>QX66X50</Name><IapErasePageSize>32</IapErasePageSize><BLCodeSize>512</BLCodeSize>
        <CROM2PROM AP="0b1000" BL=" 0x300 "/></mcu>
      <MCU><Name>QX48R30</Name><IapErasePageSize>128</IapErasePageSize><BLCodeSize>1024</BLCodeSize><CROM2PROM/></MCU>
    </SimIsp>)";
    // Without a System element no transport values are looked for, so the mode makes no difference
    // to the outcome here.
    IspModeRecord r = NewModeRecord(kModeIic);
    std::vector<std::string> seen;
    ASSERT_EQ(ParseIspDescription(xml, r, [&](const IspChip& c) { seen.push_back(c.chipName); }), ParseStatus::Ok);
    // The callback gets both chips named QX48R30, in file order, although the table ends up with
    // one of them. A caller that needs every kept chip must collect them this way.
    EXPECT_EQ(seen, (std::vector<std::string>{"QX48R30", "QX66X50", "QX48R30"}));
    ASSERT_EQ(r.chips.size(), 2u) << "no CROM2PROM: the chip is dropped";
    EXPECT_EQ(r.chips["QX48R30"].erasePageSize, 128) << "the later chip of a name replaces the earlier";
    // "0b1000" is binary and gives 8; the BL of the same chip, " 0x300 ", is read with its blanks
    // trimmed.
    EXPECT_EQ(r.chips["QX66X50"].crom2promAp, 8);
    EXPECT_EQ(r.chips["QX66X50"].crom2promBl, 0x300);
}

// The default 672 is 0x2A0, the one ReadMcu uses for BL. It comes back for null and for empty
// text. Prefix and suffix forms must agree: "1000h" and "0x1000" are both 4096, "0b11" and "11b"
// both 3. Reading "12z" stops at the z and keeps the 12, without falling back to the default.
TEST(IspDescription, AttributeNumbers) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{nullptr, 672}, {"", 672}, {"1000h", 4096}, {"0x1000", 4096}, {"0b11", 3}, {"11b", 3},
                 {" \t4096\r\n", 4096}, {"12z", 12}};
    for (const Case& c : cases) EXPECT_EQ(ReadIspNumber(c.text, 672), c.value) << (c.text ? c.text : "null");
}

TEST(IspDescription, TextThatIsNoDocument) {
    // Empty text, a tag cut off, text without any element, and an end tag that does not match its
    // start: all give the same status, so a caller cannot tell them apart.
    for (const char* text : {"", "<broken", "just text", "<a></b>"}) {
        IspModeRecord r = NewModeRecord(kModeSpi);
        EXPECT_EQ(ParseIspDescription(text, r), ParseStatus::NotXml) << text;
    }
}

} // namespace
