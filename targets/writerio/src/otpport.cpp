// otpport: the writer board as flat exports and one object (GetMachine), on the parallel port or
// behind the FTDI adaptor by the kind the object was connected with.
#include <memory>

#include "platform/export.h"
#include "platform/le.h"
#include "platform/module.h"
#include "platform/msgbox.h"
#include "writerobjects.h"

namespace {

writerio::WriterDriver gDriver;
int32_t gKind = 0, gBestSpeed = 0;
// The flat exports' accesses, over the same kind.
writerio::OtpMachine gFlat(gDriver, &gKind, &gBestSpeed);
std::unique_ptr<writerio::OtpMachine> gMachine;

bool Attach() {
    gDriver.Open();
    if (!writerio::OpenAdaptorMutex()) {
        plat::MessageBox("Unable to create Mutex!", "OTPPORT32");
        return false;
    }
    return true;
}

struct Detach {
    ~Detach() {
        gMachine.reset();
        gDriver.Close();
    }
} gDetach;

} // namespace

BL_MODULE_INIT(Attach)

BL_EXPORT int32_t BEGIN_CONFIG() { return BlModuleReady() ? gFlat.BeginConfigMode() : 0; }
BL_EXPORT int32_t END_CONFIG() { return BlModuleReady() ? gFlat.EndConfigMode() : 0; }
BL_EXPORT int32_t Read_data_space_resource(int32_t address) {
    return BlModuleReady() ? gFlat.ReadData(static_cast<uint16_t>(address)) : 0;
}
BL_EXPORT int32_t Write_data_space_resource(int32_t address, int32_t value) {
    return BlModuleReady() ? gFlat.WriteData(static_cast<uint16_t>(address), static_cast<uint8_t>(value)) : 0;
}
BL_EXPORT int32_t OTPSetAD(int32_t a, int32_t b, int32_t c) {
    if (!BlModuleReady()) return 0;
    return gDriver.Request(writerio::kDrvSetAnalog,
                           {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)})
               ? 1
               : 0;
}
BL_EXPORT int32_t OTPSetSignal(int32_t a, int32_t b, int32_t c) {
    if (!BlModuleReady()) return 0;
    return gDriver.Request(writerio::kDrvSetSignals,
                           {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c)})
               ? 1
               : 0;
}
BL_EXPORT int32_t OTPGetAD(int32_t a, int32_t b) {
    if (!BlModuleReady()) return 0;
    uint8_t answer = 0;
    return gDriver.Request(writerio::kDrvReadAnalog, {static_cast<uint8_t>(a), static_cast<uint8_t>(b)}, &answer)
               ? answer
               : 0;
}
BL_EXPORT int32_t IsConnectLPT(int32_t a, int32_t b) {
    if (!BlModuleReady()) return 0;
    uint8_t out[4] = {};
    if (!gDriver.Request(writerio::kDrvWriterPresent, {static_cast<uint8_t>(a), static_cast<uint8_t>(b)}, nullptr, out,
                         sizeof out))
        return 0;
    return static_cast<int32_t>(plat::GetU32LE(out));
}
BL_EXPORT int32_t OTPReadRFData(int32_t a, int32_t b, char* buffer, int32_t length) {
    if (!BlModuleReady() || !buffer || length <= 0) return 0;
    return gDriver.Request(writerio::kDrvReadRfData, {static_cast<uint8_t>(a), static_cast<uint8_t>(b)}, nullptr,
                           reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(length))
               ? 1
               : 0;
}
BL_EXPORT int32_t SetConnectionSpeed(int32_t speed) { return BlModuleReady() ? gDriver.SetSpeed(speed) : 0; }
BL_EXPORT hw::WriterMachine* GetMachine() {
    if (!BlModuleReady()) return nullptr;
    gMachine = std::make_unique<writerio::OtpMachine>(gDriver, &gKind, &gBestSpeed);
    gMachine->Connect(0);
    return gMachine.get();
}
