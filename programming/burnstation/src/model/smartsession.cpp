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

SmartSession::SmartSession(SmartHost& main, std::function<void(int)> command)
    : context(main.context()), keptIc_(context.icRecord) {
    const drvtable::DriverBody* b = main.body();
    if (!b) return;
    namespace ddf = ddfmaker::exports;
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

SmartSession::~SmartSession() {
    if (model && context.icRecord == model->ic()) context.icRecord = keptIc_;
}

}  // namespace burnstation
