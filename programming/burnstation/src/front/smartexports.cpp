// burnstation.so's smart-programming exports: a host (the IDE) opens the settings for one
// microcontroller without the programmer's main window, has them saved as an operation file, or
// exchanges them as an operation block. The context and the settings live from CreateLotwise to
// DestroyLotwise.
#include <QApplication>

#include <memory>
#include <new>

#include "burnstation/app.h"
#include "burnstation/lotwise.h"
#include "burnstation/lotwisewindow.h"
#include "burnstation/mainwindow.h"
#include "burnstation/mainwnd.h"
#include "ddfmaker/exports.h"
#include "platform/export.h"
#include "platform/display.h"
#include "platform/module.h"
#include "smartslots.h"

namespace {

using burnstation::CLotwiseDlg;
using burnstation::CProgrammerApp;
using burnstation::CWriterMainDlg;

burnstation::SmartSlots& S() { return burnstation::ModuleSmartSlots(); }

void Destroy() {
    burnstation::SmartSlots& s = S();
    // The settings free the block and the user data the context holds, then the context goes and
    // the application has the one it had before.
    const bool made = s.context != nullptr;
    s.dialog.reset();
    s.context.reset();
    if (CProgrammerApp* app = burnstation::ModuleApplication(); app && made) app->context = s.replaced;
    s.replaced = nullptr;
}

// The programmer's main window of this path, made once when none exists and kept until the
// module goes; never shown.
CWriterMainDlg& MainWindow(CProgrammerApp& app) {
    if (!app.mainDialog) S().mainWindow = std::make_unique<CWriterMainDlg>(app, nullptr);
    return *app.mainDialog;
}

template <class F>
F Entry(CWriterMainDlg& main, const char* name) {
    auto it = main.link.ddfEntries.find(name);
    return it == main.link.ddfEntries.end() ? nullptr : reinterpret_cast<F>(it->second);
}

int Create(const char* mcu) {
    CProgrammerApp* app = burnstation::ModuleApplication();
    if (!app) return 0;
    Destroy();
    burnstation::SmartSlots& s = S();
    s.context = std::make_unique<programming::ProgrammingContext>();
    s.replaced = app->context;
    app->context = s.context.get();
    CWriterMainDlg& main = MainWindow(*app);
    namespace ddf = ddfmaker::exports;
    burnstation::CWriterLink& link = main.link;
    if (!link.ddfmaker.loaded() && !link.ddfmaker.Load(ddf::kModuleName, {app->programFolder(), false})) return 0;
    for (const char* name : {"GetROMIndex", "GetROMType", "MakeROMRangedFormat", "ParseROMRangedFormat", "InitialAreaInfo"})
        if (!link.ddfEntries.count(name) || !link.ddfEntries[name]) link.ddfEntries[name] = link.ddfmaker.RawSymbol(name);
    auto initial = Entry<ddf::InitialAreaInfoFn>(main, "InitialAreaInfo");
    burnstation::RangeFunctions ranges{Entry<ddf::MakeROMRangedFormatFn>(main, "MakeROMRangedFormat"),
                                       Entry<ddf::ParseROMRangedFormatFn>(main, "ParseROMRangedFormat"),
                                       Entry<ddf::GetROMIndexFn>(main, "GetROMIndex")};
    if (!initial || !ranges.make || !ranges.parse || !ranges.romIndex || !Entry<ddf::GetROMTypeFn>(main, "GetROMType"))
        return 0;
    const std::string name = mcu ? mcu : "";
    initial(name.c_str(), 0, 0, 0, "");
    app->LoadLanguages();
    // The IC record from the writer driver's body of the chip.
    if (app->driverTable().entries().empty()) app->driverTable().Load();
    std::optional<programming::IcInfoRecord> record;
    if (std::unique_ptr<drvtable::DriverBody> body = app->driverTable().LoadBody(name))
        record = burnstation::IcInfoRecordOf(*body);
    const std::string shown = record ? record->name : name;
    s.dialog = std::make_unique<CLotwiseDlg>(*app, *s.context, burnstation::kTemplateHost, shown, std::move(record), ranges);
    return 1;
}

int Show(const char* path) {
    CLotwiseDlg* d = S().dialog.get();
    if (!d) return 0;
    d->operationFilePath = path ? path : "";
    // Without an IC record the settings only say so.
    if (!d->ic()) return d->OnInitDialog();
    // A host without a Qt application of its own gets one for the window's life.
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance()) {
        if (!plat::DisplayAvailable()) return 2;
        static int argc = 1;
        static char name[] = "burnstation";
        static char* argv[] = {name, nullptr};
        own = std::make_unique<QApplication>(argc, argv);
    }
    // The module's own message routine shows its boxes on the host's screen too.
    burnstation::InstallProgrammerMessageBox();
    burnstation::LotwiseWindow window(*d, QApplication::activeWindow());
    return window.Run();
}

int Output(int operations, void** block, int* size) {
    CLotwiseDlg* d = S().dialog.get();
    if (block) *block = nullptr;
    if (size) *size = 0;
    if (!d) return 1;
    const uint8_t* built = d->BuildForOperations(operations);
    if (block) *block = const_cast<uint8_t*>(built);
    if (size && built) *size = d->context.operationBlockSize;
    return 1;
}

int Parse(unsigned char* operations, const void* block) {
    CLotwiseDlg* d = S().dialog.get();
    if (!d || !block) return 0;
    const auto* bytes = static_cast<const uint8_t*>(block);
    const int r = d->ReadOperationBlob(bytes, size_t(bytes[0] | bytes[1] << 8));
    if (operations) *operations = d->OperationBits();
    return r;
}

}  // namespace

BL_EXPORT void SelectLang(int codePage) {
    try {
        CProgrammerApp* app = burnstation::ModuleApplication();
        if (!app) return;
        const char* name = codePage == 936 ? "Simplified Chinese.lang" : codePage == 950 ? "Traditional Chinese.lang" : "english.lang";
        const int known = app->FindLanguageFile(name);
        app->language = known >= 0 ? app->languages[size_t(known)] : name;
    } catch (...) {
    }
}

BL_EXPORT int CreateLotwise(const char* mcu) {
    try {
        return Create(mcu);
    } catch (...) {
        return 0;
    }
}

BL_EXPORT int InitalizeData(const int* data) {
    try {
        CLotwiseDlg* d = S().dialog.get();
        if (!d || !data) return 0;
        d->SetPartialLock(data);
        return d->names.Reload(d->app);
    } catch (...) {
        return 0;
    }
}

BL_EXPORT int ShowLotwise(const char* path) {
    try {
        return Show(path);
    } catch (...) {
        return 2;
    }
}

BL_EXPORT int SaveConfig(const char* path) {
    try {
        CLotwiseDlg* d = S().dialog.get();
        return d && path ? d->SaveOperationFile(false, path) : 0;
    } catch (...) {
        return 0;
    }
}

BL_EXPORT void DestroyLotwise() {
    try {
        Destroy();
    } catch (...) {
    }
}

BL_EXPORT int OutputLotwiseData(int operations, void** block, int* size) {
    try {
        return Output(operations, block, size);
    } catch (...) {
        return 1;
    }
}

BL_EXPORT int ParseLotwiseData(unsigned char* operations, const void* block) {
    try {
        return Parse(operations, block);
    } catch (...) {
        return 0;
    }
}
