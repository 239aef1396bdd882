// The entries of the loadable in-circuit engine ("icpengine.dll", found as icpengine.so), as its
// callers bind them by name. The adapter handle is the one the caller's ICE interface (iceport)
// opened: the engine moves its commands over it and never closes it. Texts go to the message
// window as 0x4C8 copy data (wParam 256 a status, 257 an error, 258-262 the stages, 272 the
// progress range as two ints, 273 the position as one). The job entries return 1 for success and
// 0 for failure, DownloadMTPFile always 1. The engine (programming/icpengine) defines them
// against these types and every caller binds them through them, so the two cannot drift apart.
#pragma once

#include <cstdint>

namespace icpengine::exports {

inline constexpr char kModuleName[] = "icpengine.dll";

using Window = uint32_t;
using EeSkipFn = int (*)(int index);
using SetEEDataNoVerifyFuncFn = void (*)(EeSkipFn skip);
using SetRomExtEndAddrFn = void (*)(uint32_t endWord);
using AddCopySecFn = int32_t (*)(int32_t kind, int32_t first, int32_t last, int32_t destination);
using ResetRomExtFn = int32_t (*)();
using SetJmpInsFn = void (*)(uint16_t instruction);
using SetDeviceIDFn = void (*)(uint16_t productId, uint16_t vendorId);
using SetVoiceVolumeFn = void (*)(int32_t flag);
using SetErrMsgTypeFn = void (*)(uintptr_t type);
using DownloadMTPFileNoUIFn = int32_t (*)(Window window, const char* image, void* adapter, int32_t codePage,
                                          int32_t options, double voltage, int32_t firmwareKind,
                                          uint32_t operations, int32_t adapterKind);
using DownloadForBuildICPFn = DownloadMTPFileNoUIFn;
using DownloadForBuildICP_ExtVddFn = int32_t (*)(Window window, const char* image, void* adapter, int32_t codePage,
                                                 int32_t options, int32_t externalSupply, uint16_t keepOffset,
                                                 uint16_t keepMask, double voltage, int32_t firmwareKind,
                                                 uint32_t operations, int32_t adapterKind, uint32_t readBackWords,
                                                 uint16_t* readBack);
// DownloadForBuildICP_ExtVdd's last two: after a successful run that programmed and verified, the
// first readBackWords words of the program read back are copied into readBack (the IDE gives its
// program-memory image); a count of 0 or no buffer copies nothing.
using DownloaEEDataFn = int32_t (*)(Window window, const char* chip, const char* optionFile, const uint8_t* data,
                                    int32_t length, void* adapter, int32_t codePage, int32_t options, double voltage,
                                    int32_t firmwareKind, uint32_t operations);
using UpLoadEEDataFn = int32_t (*)(Window window, const char* chip, const char* optionFile, uint8_t* buffer,
                                   int32_t length, void* adapter, int32_t codePage, int32_t options, double voltage,
                                   int32_t firmwareKind, uint32_t operations);
using DownloadMTPFileFn = int32_t (*)(const char* image, void* adapter, int32_t codePage, int32_t options,
                                      int32_t firmwareKind, uint32_t operations, int32_t adapterKind);

} // namespace icpengine::exports
