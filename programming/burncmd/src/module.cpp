// burncmd.so: the writer command library's connection and area commands as the modules that look
// for it by name find them.
#include "platform/export.h"
#include "programming/burncmd.h"

BL_EXPORT int ConnectToWriter() { return burncmd::ConnectToWriter(); }
BL_EXPORT int DisConnectWriter() { return burncmd::DisConnectWriter(); }
BL_EXPORT int SelectWriter(int number) { return burncmd::SelectWriter(number); }
BL_EXPORT int GetNumberOfWriter() { return burncmd::GetNumberOfWriter(); }
BL_EXPORT int GetCurrentWriter() { return burncmd::GetCurrentWriter(); }
BL_EXPORT int GetWriterStatus(uint8_t status[8]) { return burncmd::GetWriterStatus(status); }
BL_EXPORT int WriteAll() { return burncmd::WriteAll(); }
BL_EXPORT int VerifyAll() { return burncmd::VerifyAll(); }
BL_EXPORT int ReadAll() { return burncmd::ReadAll(); }
BL_EXPORT int BlankCheckAll() { return burncmd::BlankCheckAll(); }
BL_EXPORT int EraseAll() { return burncmd::EraseAll(); }
BL_EXPORT int LockAll() { return burncmd::LockAll(); }
