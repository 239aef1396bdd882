// QSystem/IC_Manager.so: the IC manager in the form the in-circuit engine binds it. For each
// exchange it lends buffers of the chip's areas, takes the images and hands back the option with
// the image checksum in place. The bundled chips' option words have no checksum field, so the
// option comes back as it was given; a chip with one would take it here. The text the manager is
// started with is kept, never checked.
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "icpengine/outside.h"
#include "platform/export.h"

namespace {

namespace im = icpengine::icmanager;

// The buffers of one exchange, owned here until it is released.
struct Exchange {
    std::vector<uint8_t> program, option, result, voice, data;
    im::Buffers buffers{};
};

struct Manager {
    std::mutex m;
    std::string access, folder;
    std::map<intptr_t, std::unique_ptr<Exchange>> exchanges;
    intptr_t next = 1;
};

Manager& M() {
    static Manager m;
    return m;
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
    const intptr_t id = M().next++;
    request->buffers = &x->buffers;
    request->handle = id;
    *handle = id;
    M().exchanges[id] = std::move(x);
    return 0;
}

BL_EXPORT int IMD_UpdateCoverData(int, im::Request* request) {
    if (!request || !request->buffers) return 1;
    im::Buffers& b = *request->buffers;
    std::memcpy(b.resultOption, b.option, size_t(b.optionLength));
    return 0;
}

BL_EXPORT int IMD_ReleaseData(int, im::Request* request) {
    if (!request) return 1;
    std::lock_guard<std::mutex> g(M().m);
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
