// The slave of a system-in-package chip, made ready while the chip is chosen: the SIP driver names
// it and its file, the file gives its image, the device image builder its blocks.
#include <string>

#include "burnstation/download.h"
#include "burnstation/lotwise.h"
#include "burnstation/progfile.h"
#include "burnstation/runsettings.h"
#include "burnstation/writersession.h"
#include "ddfmaker/exports.h"
#include "drvtable/drvtable.h"
#include "platform/text.h"
#include "programming/stateblock.h"

namespace burnstation {

namespace {

// The slave file's chip names the slave the driver gave when the driver's name begins with it.
bool SameSlave(const std::string& inFile, const std::string& given) {
    return given.size() >= inFile.size() && plat::IEquals(given.substr(0, inFile.size()), inFile);
}

}  // namespace

int CWriterSession::SelectSipSlave(const std::string& chip, int areaFlags) {
    uint32_t process = 0;
    std::string slaveName, slaveFile;
    bool ask = false;
    const int chosen = sip.LoadSlaveSettings(chip, &process, &slaveName, &ask, &slaveFile);
    auto failSlave = [&] {
        sipError = 0;
        app.ShowMessage(app.TranslateText("ERR_0043: Fail to get slave ic inforamtion."), app.mainWindow, "Error", false);
        return 0;
    };
    if (chosen == 0) {
        // The driver has no slave for this chip: it goes on as a plain one.
        sipFlag = 0;
        return 1;
    }
    if (chosen != 1) return failSlave();
    if (block && block->writerModel == 5) {
        sipError = 2;
        app.ShowMessageById(191, "Error", true);
        return 0;
    }
    sip.Clear();
    const drvtable::CDriverTable& table = app.driverTable();
    const FindChipFn findChip = [&table](uint16_t a, uint16_t b) -> std::unique_ptr<drvtable::DriverBody> {
        const drvtable::ChipEntry* e = table.FindEntryById(a, b);
        return e ? table.LoadBody(e->name) : nullptr;
    };
    std::unique_ptr<drvtable::DriverBody> slave;
    CBurnData image;
    // A file that cannot be read leaves the slave's blocks empty; the download then stops at the
    // slave's package.
    if (ReadRecordFile(slaveFile, findChip, slave, image, nullptr) || !slave) return 1;
    if (!SameSlave(slave->name, slaveName)) {
        sipError = 1;
        app.ShowMessage(app.TranslateText("This SIP file is not supported by the IC."), app.mainWindow, "Error", false);
        return 0;
    }
    auto init = reinterpret_cast<ddfmaker::exports::InitialAreaInfoFn>(link.ddfEntries["InitialAreaInfo"]);
    if (!block || !init) return failSlave();
    const programming::DataArea device = block->deviceDescription, rc = block->rcCalibration,
                                general = block->generalBuffer;
    const bool made = init(slaveName.c_str(), areaFlags, softwareDebug, 0, "") &&
                      PrepareSlaveImage(*slave, image.area(Area::Option), image.areaSize(Area::Option), 1);
    block->deviceDescription = device;
    block->rcCalibration = rc;
    block->generalBuffer = general;
    if (!made) return failSlave();
    sip.deviceImage = slaveBlocks.device;
    sip.rcData = slaveBlocks.rc;
    sip.areaData = slaveBlocks.area;
    DownloadSettings settings;
    settings.firmwareVersion = block->firmwareVersion;
    sip.downloadImage = burnstation::BuildDownloadImage(image, *slave, block->writerModel, false, nullptr, settings);
    // The slave's packages in the order the builder gives their values.
    sip.packageNames = sip.pinConfigs;

    // The slave's run: the operations the driver's process bits switch on, as the chip allows.
    const programming::IcInfoRecord ic = IcInfoRecordOf(*slave);
    RunSettings run(*this, ic);
    CLotwiseDlg& ops = run.settings;
    ops.ApplyOperation("", false);
    const bool memory = slave->kind == 4 || slave->kind == 5;
    if ((process & 0x01) && ((slave->kind >= 2 && slave->kind <= 4) || slave->noDataArea))
        ops.ApplyOperation(kOperationNames[kErase], false);
    if ((process & 0x02) && !memory) ops.ApplyOperation(kOperationNames[kBlankCheck], false);
    if (process & 0x04) ops.ApplyOperation(kOperationNames[kProgram], false);
    if (process & 0x08) {
        ops.ApplyOperation(kOperationNames[kVerify], false);
        ops.verify = 1;
    }
    if ((process & 0x20) && !memory && !plat::IEquals(slave->name, "VQ58"))
        ops.ApplyOperation(kOperationNames[kLock], false);
    sip.autoCommand = run.Build();
    return 1;
}

}  // namespace burnstation
