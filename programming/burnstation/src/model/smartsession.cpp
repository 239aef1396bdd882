#include "burnstation/smartsession.h"

#include <utility>

#include "burnstation/app.h"
#include "burnstation/burndata.h"
#include "burnstation/mainmenu.h"
#include "burnstation/writerlink.h"
#include "ddfmaker/exports.h"
#include "drvtable/drvtable.h"
#include "programming/stateblock.h"

namespace burnstation {

SmartSession::SmartSession(SmartHost& main, std::function<void(int)> command) {
    const drvtable::DriverBody* b = main.body();
    if (!b) return;
    namespace ddf = ddfmaker::exports;
    context.block = main.block();
    context.runMode = main.block() ? main.block()->runMode : 0;
    context.firmwareVersion = main.block() ? uint32_t(main.block()->firmwareVersion) : 0;
    context.writerType = main.block() ? main.block()->writerModel : 0;
    // The program words as the image holds them, low byte first.
    const uint8_t* program = main.image().area(Area::Program);
    image.resize(program ? main.image().areaSize(Area::Program) / 2 : 0);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint16_t(program[2 * i] | program[2 * i + 1] << 8);
    context.programImage = image.data();
    context.programImageSize = uint32_t(image.size() * 2);
    RangeFunctions ranges{reinterpret_cast<ddf::MakeROMRangedFormatFn>(main.link().ddfEntries["MakeROMRangedFormat"]),
                          reinterpret_cast<ddf::ParseROMRangedFormatFn>(main.link().ddfEntries["ParseROMRangedFormat"]),
                          reinterpret_cast<ddf::GetROMIndexFn>(main.link().ddfEntries["GetROMIndex"])};
    programming::IcInfoRecord ic = IcInfoRecordOf(*b);
    model = std::make_unique<CLotwiseDlg>(main.app(), context, main.securityMode() ? kTemplateSecurity : kTemplateWriter,
                                          b->name, ic, ranges);
    context.icRecord = model->ic();
    model->runOperation = [fn = main.link().funOperate](const burnseq::Call& c) { return burnseq::Run(fn, c); };
    // Security Mode's values go to the writer through the main window.
    model->sendSecurityValues = [&main](uint32_t times, const std::string& code, const std::string& password,
                                        const std::string& name) {
        return main.WriteSecurityValues(times, code, password, name);
    };
    model->prepareSecuritySave = [&main] { main.PrepareSecuritySave(); };
    model->writerConnected = main.writerInitialised();
    model->programmingFilePath = main.app().currentFile;
    model->reservedWords = main.reservedProgramBytes() / 2;
    model->fileDataBytes = main.image().fileDataBytes;
    model->programmerOperationFile = &main.operationFile();
    if (command)
        model->handOverFile = [&main, command = std::move(command)] {
            main.AttachOperationFile();
            command(kCmdSave);
        };
}

}  // namespace burnstation
