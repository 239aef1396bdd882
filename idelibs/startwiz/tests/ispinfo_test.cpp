// The emulated-ISP chip descriptions: the three files, their number syntax and format messages,
// and the queries on the current interface.
#include <gtest/gtest.h>

#include "platform/msgbox.h"
#include "startwiz/ispinfo.h"
#include "testing/env.h"
#include "testing/tempdir.h"

using namespace startwiz;

namespace {

const char kUart[] = R"(<?xml version="1.0"?>
<SimIsp>
  <mcu>
    <Name>QX48R30</Name>
    <IapErasePageSize>64</IapErasePageSize>
    <BLCodeSize version="1.2">1024</BLCodeSize>
    <CROM2PROM AP="0x800"/>
    <Macro><UARTInterRupAddr Value="0x0C"/><PageErase Value="ERASE"/><Empty/></Macro>
    <OptionSourceFile><F Name="common\drv.c" Type="ap"/><F Name="x.c" Type="XX"/><F Name="bl.c" Type="BL"/></OptionSourceFile>
  </mcu>
  <MCU><Name>QXNOCROM</Name><IapErasePageSize>64</IapErasePageSize><BLCodeSize>512</BLCodeSize></MCU>
  <MCU><Name>QXH</Name><IapErasePageSize>32</IapErasePageSize><BLCodeSize>512</BLCodeSize>
    <CROM2PROM AP=" 800h " BL="101b"/></MCU>
</SimIsp>)";

const char kSpi[] = R"(<SimIsp><System><Signature>A5C3</Signature></System>
  <MCU><Name>QX66X50</Name><IapErasePageSize>128</IapErasePageSize><BLCodeSize>2048</BLCodeSize><CROM2PROM/></MCU>
</SimIsp>)";

struct IspFixture : ::testing::Test {
    bltest::TempDir dir;
    void TearDown() override { FreeIspDescriptions(); }
    int Load(const std::string& qxbin) {
        bltest::ScopedEnv env("QXBIN", qxbin.c_str());
        return LoadIspDescriptions();
    }
};

TEST_F(IspFixture, ReadsRecordsNumbersAndFormatErrors) {
    dir.Write("SimIspMcu_UART.xml", kUart);
    plat::MessageRecorder rec;
    ASSERT_EQ(Load(dir.path() + ";;"), 1) << "both trailing semicolons are removed";
    EXPECT_EQ(rec.texts(), (std::vector<std::string>{"XML format error:The OptionSourceFile type is not 'AP' or 'BL'"}));
    EXPECT_TRUE(IsUartInterface());
    int size = 0, page = 0, ap = 0, bl = 0;
    std::string version, macro;
    ASSERT_TRUE(GetBootloaderSize("QX48R30", size));
    EXPECT_EQ(size, 1024);
    ASSERT_TRUE(GetErasePageSize("QX48R30", page));
    EXPECT_EQ(page, 64);
    ASSERT_TRUE(GetBootloaderVersion("QX48R30", version));
    EXPECT_EQ(version, "1.2");
    ASSERT_TRUE(GetCrom2PromAddresses("QX48R30", ap, bl));
    EXPECT_EQ(ap, 2048);
    EXPECT_EQ(bl, 672) << "BL absent: its default";
    ASSERT_TRUE(GetCrom2PromAddresses("QXH", ap, bl));
    EXPECT_EQ(ap, 2048);
    EXPECT_EQ(bl, 5);
    EXPECT_FALSE(HasIspChip(kIspUart, "QXNOCROM")) << "an MCU element without CROM2PROM gives no record";
    ASSERT_TRUE(GetIspMacro("QX48R30", "UARTInterRupAddr", macro));
    EXPECT_EQ(macro, "0x0C");
    ASSERT_TRUE(GetIspMacro("QX48R30", "Empty", macro));
    EXPECT_EQ(macro, "");
    EXPECT_FALSE(GetIspMacro("QX48R30", "pageerase", macro)) << "macro names match exactly";
    std::vector<COptionalFile> files{{"stale", 1}};
    ASSERT_TRUE(GetOptionSourceFiles("QX48R30", files));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].fileName, "common\\drv.c");
    EXPECT_EQ(files[0].projectType, 1);
    EXPECT_EQ(files[1].projectType, 0);
    EXPECT_EQ(files[2].projectType, 2);
    EXPECT_FALSE(GetOptionSourceFiles("QX66X50", files));
    EXPECT_TRUE(files.empty()) << "the list is emptied whatever the answer";
    EXPECT_EQ(GetIspSignature(), 0x55AA) << "no System element";
}

TEST_F(IspFixture, MissingFilesAndInterfaceSwitching) {
    dir.Write("SimIspMcu_SPI.xml", kSpi);
    dir.Write("SimIspMcu_IIC.xml", "<SimIsp/>");
    ASSERT_EQ(Load(dir.path()), 1);
    int size = 7;
    EXPECT_FALSE(IsUartInterface()) << "UART is current but has no description";
    EXPECT_FALSE(GetBootloaderSize("QX66X50", size));
    EXPECT_EQ(size, 7);
    EXPECT_EQ(GetIspSignature(), 0);
    EXPECT_TRUE(HasIspChipInAnyInterface("QX66X50"));
    EXPECT_FALSE(HasIspChip(kIspUart, "QX66X50"));
    EXPECT_FALSE(HasIspChip(7, "QX66X50"));
    EXPECT_EQ(SelectIspInterface(3), 0);
    ASSERT_EQ(SelectIspInterface(kIspSpi), 1);
    EXPECT_TRUE(IsSpiInterface());
    EXPECT_TRUE(GetBootloaderSize("QX66X50", size));
    EXPECT_EQ(size, 2048);
    EXPECT_EQ(GetIspSignature(), 0xA5C3);
    int ap = 0, bl = 0;
    ASSERT_TRUE(GetCrom2PromAddresses("QX66X50", ap, bl));
    EXPECT_EQ(ap, 4096);
    EXPECT_EQ(bl, 672);
    std::string name = "unchanged";
    SelectIspInterface(kIspUart);
    GetIspInterfaceName(name);
    EXPECT_EQ(name, "UART") << "the current slot is UART's, though it holds no description";
    SelectIspInterface(kIspIic);
    GetIspInterfaceName(name);
    EXPECT_EQ(name, "IIC");
    for (auto [type, text] : std::vector<std::pair<int, std::string>>{{0, "UART"}, {1, "SPI"}, {2, "IIC"}, {3, "IIC"}}) {
        GetIspInterfaceTypeName(type, name);
        EXPECT_EQ(name, text) << type;
    }
}

TEST_F(IspFixture, UnreadableFileStopsTheLoad) {
    dir.Write("SimIspMcu_UART.xml", kUart);
    dir.Write("SimIspMcu_IIC.xml", "<broken");
    dir.Write("SimIspMcu_SPI.xml", kSpi);
    plat::MessageRecorder rec;
    EXPECT_EQ(Load(dir.path()), 0);
    ASSERT_EQ(rec.count(), 2u);
    EXPECT_EQ(rec.texts()[1], "Failed to load " + dir.path() + "/SimIspMcu_IIC.xml.");
    EXPECT_FALSE(IspDescriptions().iic);
    EXPECT_FALSE(IspDescriptions().spi) << "the files after the faulty one are not read";
    EXPECT_FALSE(IsUartInterface());
    EXPECT_EQ(Load(""), 0) << "QXBIN empty";
}

TEST(IspNumber, Syntax) {
    struct Case {
        const char* text;
        int value;
    } cases[] = {{nullptr, 9}, {"", 9}, {"  ", 0}, {"0x800", 2048}, {"0X1f", 31}, {"800h", 2048}, {"800H", 2048},
                 {"0b101", 5}, {"101b", 5}, {"12", 12}, {"12z", 12}, {" \t42\r\n", 42}};
    for (const Case& c : cases) EXPECT_EQ(ReadIspNumber(c.text, 9), c.value) << (c.text ? c.text : "null");
}

} // namespace
