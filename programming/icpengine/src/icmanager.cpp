// QSystem/IC_Manager.so: the IC manager in the form the in-circuit engine binds it. For each
// exchange it lends buffers of the chip's areas, takes the images and hands back the option with
// the image checksum in place: the MTP file library progimage.so beside the engine makes the image
// of the chip's body (from the body database and the newest writer driver of the engine's folder),
// takes the areas over and converts them, and its option copy with the checksum written into the
// option words is the result. A chip the library cannot serve gets its option back as it was
// given. The text the manager is started with is kept, never checked.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chipdata/drvtext.h"
#include "icpengine/outside.h"
#include "platform/export.h"
#include "platform/module.h"
#include "platform/text.h"
#include "progimage/exports.h"

namespace {

namespace im = icpengine::icmanager;

// The buffers of one exchange, owned here until it is released, and the chip's image.
struct Exchange {
    std::vector<uint8_t> program, option, result, voice, data;
    im::Buffers buffers{};
    progimage::ImageHandle image{0, nullptr, nullptr};
};

// progimage.so's exports, bound once from the engine's folder.
struct Library {
    plat::Module module;
    decltype(&InitDll) init = nullptr;
    decltype(&NewFile) newFile = nullptr;
    decltype(&CovertData) convert = nullptr;
    decltype(&ReleaseResource) release = nullptr;
};

struct Manager {
    std::mutex m;
    std::string access, folder;
    std::map<intptr_t, std::unique_ptr<Exchange>> exchanges;
    intptr_t next = 1;
    Library library;
    bool bound = false;
};

Manager& M() {
    static Manager m;
    return m;
}

// Holding the manager's lock.
Library* BoundLibrary() {
    Manager& m = M();
    if (!m.bound) {
        m.bound = true;
        plat::LoadOptions o;
        o.ownDir = m.folder;
        Library& l = m.library;
        if (l.module.Load("progimage.dll", o)) {
            l.init = l.module.Symbol<decltype(&InitDll)>("InitDll");
            l.newFile = l.module.Symbol<decltype(&NewFile)>("NewFile");
            l.convert = l.module.Symbol<decltype(&CovertData)>("CovertData");
            l.release = l.module.Symbol<decltype(&ReleaseResource)>("ReleaseResource");
        }
    }
    Library& l = m.library;
    return l.init && l.newFile && l.convert && l.release ? &l : nullptr;
}

void PutWide(uint8_t* block, size_t at, const std::string& text, size_t chars) {
    std::u16string wide = plat::Utf8ToUtf16(text);
    for (size_t i = 0; i < wide.size() && i + 1 < chars; ++i) {
        block[at + 2 * i] = uint8_t(wide[i]);
        block[at + 2 * i + 1] = uint8_t(wide[i] >> 8);
    }
}

// A new image of the chip's body in the exchange; false (and no image) when the library cannot
// make one.
bool MakeImage(Exchange& x, const im::Body& body, int fileKind) {
    Library* l = BoundLibrary();
    const std::string driver = chipdata::FindDriverFile(M().folder, chipdata::kDriverMcu);
    if (!l || driver.empty()) return false;
    if (l->init(fileKind == 2 ? 2 : 1, &x.image) != 0) return false;
    auto* settings = static_cast<uint8_t*>(x.image.pSettings);
    PutWide(settings, progimage::kDatabaseAt, M().folder + "/MtpBody.db", 1000);
    PutWide(settings, progimage::kConfigurationAt, driver, 1000);
    PutWide(settings, progimage::kTableAt, "Body8", 260);
    char16_t name[16] = {};
    for (size_t i = 0; i < 15 && body.chip[i]; ++i) name[i] = char16_t(uint8_t(body.chip[i]));
    int index = -1;
    if (l->newFile(0, &index, name, &x.image) == 0) return true;
    l->release(&x.image);
    return false;
}

// The exchange's areas into its image, converted: the option copy then holds the checksum.
bool ConvertImage(Exchange& x) {
    Library* l = BoundLibrary();
    if (!l || x.image.nKind != 1) return false;
    auto& r = *static_cast<progimage::ImageRecord*>(x.image.pImage);
    progimage::ImageAreas& a = r.image.areas;
    auto into = [](const std::vector<uint8_t>& from, std::vector<uint8_t>& to) {
        std::fill(to.begin(), to.end(), 0);
        std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
    };
    into(x.program, a.program);
    into(x.option, a.option);
    a.optionCopy = a.option;
    // The data area keeps its blank value beyond the bytes the engine lends.
    std::copy_n(x.data.begin(), std::min(x.data.size(), a.data.size()), a.data.begin());
    if (l->convert(&x.image) != 0) return false;
    const std::vector<uint8_t>& copy = r.converted.optionCopy;
    std::fill(x.result.begin(), x.result.end(), 0);
    std::copy_n(copy.begin(), std::min(copy.size(), x.result.size()), x.result.begin());
    return true;
}

void ReleaseImage(Exchange& x) {
    if (x.image.nKind == 1 && BoundLibrary()) M().library.release(&x.image);
}

} // namespace

extern "C" {

BL_EXPORT int IMD_InitialIC_Manager(const char* access, int, int, const char* folder) {
    std::lock_guard<std::mutex> g(M().m);
    M().access = access ? access : "";
    M().folder = folder ? folder : "";
    return 0;
}

// The manager keeps no chip list of its own: the engine names the chip of each exchange.
BL_EXPORT int IMD_GetMCU_Count() { return 0; }
BL_EXPORT int IMD_GetMCU_Name(int, char* name, int size) {
    if (name && size > 0) name[0] = '\0';
    return 0;
}
BL_EXPORT int IMD_LoadFile(intptr_t* handle, const char*) {
    if (handle) *handle = -1;
    return 1;
}
BL_EXPORT int IMD_SaveFile(intptr_t, const char*) { return 1; }
BL_EXPORT int IMD_CovertData(int, im::Request*) { return 1; }

BL_EXPORT int IMD_NewFile(intptr_t* handle, const im::Body* body, im::Request* request) {
    if (!handle || !body || !request) return 1;
    auto x = std::make_unique<Exchange>();
    x->program.resize(size_t(body->programWords) * 2);
    x->option.resize(size_t(body->optionWords) * 2);
    x->result.resize(x->option.size());
    x->voice.resize(body->voiceBytes);
    x->data.resize(body->dataBytes);
    im::Buffers& b = x->buffers;
    b.program = x->program.data();
    b.option = x->option.data();
    b.resultOption = x->result.data();
    b.voice = x->voice.data();
    b.data = x->data.data();
    b.programLength = int32_t(x->program.size());
    b.optionLength = int32_t(x->option.size());
    b.voiceLength = int32_t(x->voice.size());
    b.dataLength = int32_t(x->data.size());
    std::lock_guard<std::mutex> g(M().m);
    MakeImage(*x, *body, request->fileKind);
    const intptr_t id = M().next++;
    request->buffers = &x->buffers;
    request->handle = id;
    *handle = id;
    M().exchanges[id] = std::move(x);
    return 0;
}

BL_EXPORT int IMD_UpdateCoverData(int, im::Request* request) {
    if (!request || !request->buffers) return 1;
    std::lock_guard<std::mutex> g(M().m);
    auto it = M().exchanges.find(request->handle);
    if (it == M().exchanges.end() || &it->second->buffers != request->buffers) return 1;
    Exchange& x = *it->second;
    if (!ConvertImage(x)) std::copy(x.option.begin(), x.option.end(), x.result.begin());
    return 0;
}

BL_EXPORT int IMD_ReleaseData(int, im::Request* request) {
    if (!request) return 1;
    std::lock_guard<std::mutex> g(M().m);
    if (auto it = M().exchanges.find(request->handle); it != M().exchanges.end()) ReleaseImage(*it->second);
    M().exchanges.erase(request->handle);
    request->buffers = nullptr;
    request->handle = -1;
    return 0;
}

} // extern "C"

static_assert(std::is_same_v<decltype(&IMD_InitialIC_Manager), im::InitialFn>);
static_assert(std::is_same_v<decltype(&IMD_NewFile), im::NewFileFn>);
static_assert(std::is_same_v<decltype(&IMD_UpdateCoverData), im::UpdateCoverDataFn>);
static_assert(std::is_same_v<decltype(&IMD_ReleaseData), im::ReleaseDataFn>);
static_assert(std::is_same_v<decltype(&IMD_GetMCU_Name), im::GetMcuNameFn>);
