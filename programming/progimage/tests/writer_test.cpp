#include <gtest/gtest.h>

#include "progimage/writer.h"

namespace {

using namespace progimage;

PinTable Names(std::vector<std::string> names) {
    PinTable t;
    t.count = int32_t(names.size());
    t.rows = std::make_unique<PinConfigEntry[]>(names.size());
    for (size_t i = 0; i < names.size(); ++i) t.rows[i].name = names[i];
    return t;
}

TEST(ProgimageWriter, ConnectorsOfEachModel) {
    PinTable two = Names({"ICP(Pinmate12A)", "ICP(Pinmate12C)"});
    EXPECT_EQ(DefaultConnector(kInkpressPro, two), "ICP(Pinmate12C)");
    EXPECT_EQ(DefaultConnector(kInkpressPro2, two), "ICP(Pinmate12A)");
    PinTable icp = Names({"PDIP20", "ICP"});
    EXPECT_EQ(DefaultConnector(kTapbridgePro2, icp), "ICP");
    EXPECT_EQ(DefaultConnector(kGangpress8, icp), "ICP");
    EXPECT_EQ(DefaultConnector(kInkpressPro, Names({"PDIP20", "ICP(X)", "ICP(Y)"})), "ICP(Y)");
    EXPECT_EQ(DefaultConnector(kInkpressPro, Names({"PDIP20"})), "PDIP20");
    EXPECT_EQ(DefaultConnector(kInkpressPro, PinTable{}), "");

    BodyRecord body;
    EXPECT_EQ(ConnectorList(kInkpressPro2, body), &body.connectorTable);
    EXPECT_EQ(ConnectorList(kInkpressPro, body), &body.pinTable);
    EXPECT_EQ(ConnectorList(kTapbridgePro2, body), &body.defaultIcpTable);
    EXPECT_EQ(ConnectorList(8, body), nullptr);
    EXPECT_EQ(SecondConnectorList(kInkpressPro2, body), nullptr);
    body.slave.present = 1;
    EXPECT_EQ(SecondConnectorList(kInkpressPro2, body), &body.slave.connectorTable);
    body.head.features = 0x10;
    EXPECT_EQ(ConnectorList(kGangpress00, body), &body.ldoPinTable);
}

TEST(ProgimageWriter, WriterDataTexts) {
    struct { uint8_t features; const char* text; } voltages[] = {{4, "3.3V"}, {0, "3.3V"}, {1, "3.0V"}, {12, "4.1V"}};
    for (auto& v : voltages) {
        BodyObject body;
        body.record.head.features = v.features;
        EXPECT_EQ(FillWriterData(body, kInkpressPro2, 0, false).supplyVoltage, v.text) << int(v.features);
    }
    BodyObject body;
    EXPECT_EQ(FillWriterData(body, kInkpressPro2, 0, false).partialLock, "");
    body.record.partialLock.items = std::make_unique<PartialLockEntry[]>(1);
    body.record.partialLock.items[0] = {0x10, 2, 4, 7};
    body.record.partialLock.count = 1;
    body.record.timeTable.entries[22] = 0x0503;
    body.record.rcTrim.text = "1.2,3.4";
    body.record.connectorTable = Names({"PDIP20", "ICP"});
    body.record.head.timeTableKey = 5;
    body.supportedWriters = 0x1A07;
    WriterData w = FillWriterData(body, kInkpressPro2, 0, true);
    EXPECT_EQ(w.partialLock, "0x10.2{4-7}");
    EXPECT_EQ(w.programmingVoltage, "5.3V");
    EXPECT_EQ(w.firstNumbers, "1,3");
    EXPECT_EQ(w.secondNumbers, "2,4");
    EXPECT_EQ(w.connectors, "PDIP20,ICP");
    EXPECT_EQ(w.timeTableSwitch, 0);
    EXPECT_EQ(w.class11, 1);
    EXPECT_EQ(w.supportedWriters, 0x1A07);
    EXPECT_EQ(w.pageSize, 256);
}

TEST(ProgimageWriter, ParameterBlocksItemByItem) {
    BodyObject body;
    body.record.timeTable.entries[22] = 0x0503;
    body.record.timeTable.entries[14] = 3;
    body.record.connectorTable = Names({"PDIP20", "ICP"});
    WriterData data;
    WriterParams pro2(kInkpressPro2);
    pro2.FillFromBody(body, data);
    EXPECT_EQ(pro2.connector, "ICP");
    EXPECT_EQ(data.connectors, "PDIP20,ICP");
    uint8_t byte = 0;
    EXPECT_EQ(pro2.GetItem(0, &byte, 1), 1u);
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(pro2.GetItem(4, &byte, 1), 1u);
    EXPECT_EQ(byte, 1);  // no fourth area, no slave IC
    EXPECT_EQ(pro2.GetItem(11, &byte, 1), 1u);
    EXPECT_EQ(byte, 1);
    uint32_t value = 0;
    EXPECT_EQ(pro2.GetItem(17, &value, 4), 4u);
    EXPECT_EQ(value, 0x0503u);
    EXPECT_EQ(pro2.GetItem(36, &value, 4), 1u);  // item 36 is one byte wide
    EXPECT_EQ(value & 0xFF, 2u);
    char name[1000] = {};
    EXPECT_EQ(pro2.SetItem(26, "PDIP20", 7), 6u);
    pro2.GetItem(26, name, sizeof name);
    EXPECT_STREQ(name, "PDIP20");
    EXPECT_EQ(pro2.SetItem(28, &value, 4), 0u);  // the mode is read only
    EXPECT_EQ(pro2.SetItem(40, &value, 4), 0u);
    EXPECT_EQ(pro2.GetItem(35, &value, 4), 0u);  // only the gang models hold item 35

    WriterParams gang(kGangpress8);
    gang.FillFromBody(body, data);
    EXPECT_EQ(gang.gangSwitches[0], 1);
    EXPECT_EQ(gang.GetItem(29, &byte, 1), 0u);
    EXPECT_EQ(gang.settings[2], 771);
    EXPECT_EQ(WriterParams(8).kind, 0);
}

}  // namespace
