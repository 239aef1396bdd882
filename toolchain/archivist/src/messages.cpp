// The message table and the exit-code rule.
#include "archivist/messages.h"

#include <algorithm>

#include "platform/numparse.h"

namespace archivist {

namespace {

// A translation keeps the conversions of the English text in the same order (a test checks it).
constexpr plat::StringRow kRows[] = {
    {kStrAboutItem, "&About archivist...", "關於 archivist(&A)...", "关于 archivist(&A)..."},
    {kMsgNoLibraryName, "Error(U0001) : No library file name", "Error(U0001) : 沒有程式庫檔名",
     "Error(U0001) : 没有库文件名"},
    {kMsgUnsupported, "Error(U0035) : Unsupported commands:%s", "Error(U0035) : 不支援的命令:%s",
     "Error(U0035) : 不支持的命令:%s"},
    {kMsgMissingObjPath, "Error(U0036) : Missing obj file path parameter", "Error(U0036) : 缺少目的檔路徑參數",
     "Error(U0036) : 缺少目标文件路径参数"},
    {kMsgOpenLibrary, "Error(U0005) : Unable to open the library file", "Error(U0005) : 無法開啟程式庫檔",
     "Error(U0005) : 无法打开库文件"},
    {kMsgCreateLibrary, "Error(U0006) : Unable to create a library file", "Error(U0006) : 無法建立程式庫檔",
     "Error(U0006) : 无法创建库文件"},
    {kMsgCreateTmp, "Error(U0007) : Unable to create TMP library file", "Error(U0007) : 無法建立暫存程式庫檔",
     "Error(U0007) : 无法创建临时库文件"},
    {kMsgBadLibrary, "Error(U0008) : Incorrect library file", "Error(U0008) : 程式庫檔不正確",
     "Error(U0008) : 库文件不正确"},
    {kMsgOpenObject, "Error(U0011) : Unable to open the object file", "Error(U0011) : 無法開啟目的檔",
     "Error(U0011) : 无法打开目标文件"},
    {kMsgDeleteFails, "Error(U0012) : Delete operation fails", "Error(U0012) : 刪除操作失敗",
     "Error(U0012) : 删除操作失败"},
    {kMsgSameModule, "Error(U0014) : A module with the same name (%s) exists in library already",
     "Error(U0014) : 程式庫中已有同名 (%s) 的模組", "Error(U0014) : 库中已有同名 (%s) 的模块"},
    {kMsgNoModule, "Error(U0015) : The module doesn't exist in library", "Error(U0015) : 程式庫中沒有此模組",
     "Error(U0015) : 库中没有此模块"},
    {kMsgNoMemory, "Error(U0016) : No enough memory", "Error(U0016) : 記憶體不足", "Error(U0016) : 内存不足"},
    {kMsgBadObject, "Error(U0017) : Bad object file", "Error(U0017) : 目的檔損壞", "Error(U0017) : 目标文件损坏"},
    {kMsgCloseFile, "Error(U0020) : Unable to close a file", "Error(U0020) : 無法關閉檔案",
     "Error(U0020) : 无法关闭文件"},
    {kMsgChecksum, "Error(U0021) : Checksum is incorrect", "Error(U0021) : 檢查碼不正確",
     "Error(U0021) : 校验和不正确"},
    {kMsgOutRecord, "Error(U0022) : Unable to out record to the library file", "Error(U0022) : 無法將記錄寫入程式庫檔",
     "Error(U0022) : 无法将记录写入库文件"},
    {kMsgOutChecksum, "Error(U0023) : Out check sum error", "Error(U0023) : 寫出檢查碼錯誤",
     "Error(U0023) : 写出校验和错误"},
    {kMsgAccessFile, "Error(U0024) : Unable to access file", "Error(U0024) : 無法存取檔案",
     "Error(U0024) : 无法访问文件"},
    {kMsgTruncateTmp, "Error[U0025] : Unable to truncate a temporary file", "Error[U0025] : 無法截斷暫存檔",
     "Error[U0025] : 无法截断临时文件"},
    {kMsgPublicInModule, "Error[U0026] : Public Name (%s) is in a library module (%s)",
     "Error[U0026] : 公用名稱 (%s) 已在程式庫模組 (%s) 中", "Error[U0026] : 公共名称 (%s) 已在库模块 (%s) 中"},
    {kMsgCreateObject, "Error[U0027] : Unable to create a new object file", "Error[U0027] : 無法建立新的目的檔",
     "Error[U0027] : 无法创建新的目标文件"},
    {kMsgSeek, "Error[U0028] : lseek() fails, offset =%x", "Error[U0028] : lseek() 失敗, 位移 =%x",
     "Error[U0028] : lseek() 失败, 偏移 =%x"},
    {kMsgLibHeader, "Error[U0029] : Unable to create lib header", "Error[U0029] : 無法建立程式庫標頭",
     "Error[U0029] : 无法创建库头"},
    {kMsgLibTables, "Error[U0030] : Unable to set up lib tables", "Error[U0030] : 無法建立程式庫表格",
     "Error[U0030] : 无法建立库表"},
    {kMsgLastData, "Error[U0031] : Unable to write the last data", "Error[U0031] : 無法寫入最後的資料",
     "Error[U0031] : 无法写入最后的数据"},
    {kMsgCopyLibrary, "Error[U0032] : Unable to make a copy of library file", "Error[U0032] : 無法複製程式庫檔",
     "Error[U0032] : 无法复制库文件"},
    {kMsgMissingObjName, "Error(U0037) : Missing obj name parameter", "Error(U0037) : 缺少目的檔名稱參數",
     "Error(U0037) : 缺少目标文件名参数"},
    {kStrLoadAccelerator, "Load accelerator key fail", "載入快速鍵失敗", "加载快捷键失败"},
    {kStrOpenTitle, "Open Library File", "開啟程式庫檔", "打开库文件"},
    {kStrExistsInDirectory, "%s already exist in the directory", "%s 已存在於目錄中", "%s 已存在于目录中"},
    {kStrNewTitle, "New Library File", "新增程式庫檔", "新建库文件"},
    {kMsgMissingOutput, "Error(U0033) : Missing output file name", "Error(U0033) : 缺少輸出檔名",
     "Error(U0033) : 缺少输出文件名"},
    {kMsgMissingO, "Error(U0034) : Missing - o command", "Error(U0034) : 缺少 - o 命令", "Error(U0034) : 缺少 - o 命令"},
    {kMsgPathCount, "Error(U0038) : The obj name does not match the number of path parameters",
     "Error(U0038) : 目的檔名稱與路徑參數的數目不符", "Error(U0038) : 目标文件名与路径参数的数目不符"},
    {kMsgDestinationExists, "Error(U0039) : %s already exist in the directory", "Error(U0039) : %s 已存在於目錄中",
     "Error(U0039) : %s 已存在于目录中"},
    {kMsgReportIsInput, "Error(U0040) : The report file %s is a library or object file",
     "Error(U0040) : 報告檔 %s 是程式庫檔或目的檔", "Error(U0040) : 报告文件 %s 是库文件或目标文件"},
    {kMsgLibraryIsObject, "Error(U0041) : The library file %s is an object file", "Error(U0041) : 程式庫檔 %s 是目的檔",
     "Error(U0041) : 库文件 %s 是目标文件"},
};

constexpr plat::StringTable kStrings(kRows);

} // namespace

const plat::StringTable& Strings() { return kStrings; }

int MessageCode(std::string_view text) {
    if (!text.starts_with("Error(U") && !text.starts_with("Error[U")) return 0;
    int code = 0;
    for (size_t i = 7; i < 11; ++i) {
        int d = i < text.size() ? plat::HexDigitValue(text[i]) : -1;
        if (d < 0) return 0;
        code = code * 16 + d;
    }
    return code;
}

int MessageCode(uint32_t id) { return MessageCode(kStrings.Find(id, plat::kLangEnglish).text); }

int ProcessExitCode(int code) { return code == 0 ? 0 : std::clamp(code, 1, 255); }

} // namespace archivist
