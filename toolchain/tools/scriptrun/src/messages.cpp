#include "scriptrun.h"

namespace scriptrun {

namespace {

// The "Error(" frame stays untranslated: the build output pane colours a line by that prefix.
constexpr plat::StringRow kRows[] = {
    {kMsgOpenError, "'%s' open error", "'%s' 開啟錯誤", "'%s' 打开错误"},
    {kMsgNotFound, "Command file '%s' not found", "找不到命令檔 '%s'", "找不到命令文件 '%s'"},
    {kMsgCannotExecute, "Unable to execute '%s'", "無法執行 '%s'", "无法执行 '%s'"},
    {kMsgArgsTooLong, "Command argument too long", "命令參數太長", "命令参数太长"},
    {kMsgTimeOut, "'%s' time out", "'%s' 逾時", "'%s' 超时"},
    {kMsgInvalidFormat, "Invalid format", "格式無效", "格式无效"},
    {kMsgUnknownControl, "Unrecognized command", "無法辨識的命令", "无法识别的命令"},
    {kMsgNoExecutionLine, "No execution line", "沒有執行行", "没有执行行"},
    {kStrBuilding, "Building...", "建置中...", "正在生成..."},
    {kStrErrorFrame, "Error(B%04d) : %s", "Error(B%04d) : %s", "Error(B%04d) : %s"},
};

constexpr plat::StringTable kStrings(kRows);

} // namespace

const plat::StringTable& Strings() { return kStrings; }

std::string FormatMessage(uint32_t n, std::string_view arg, plat::LangId lang) {
    // The argument goes into the message's own text before the frame is filled, so that a '%' in
    // a path is shown as it is and never read as a conversion.
    std::string text = plat::StrPrintf(kStrings.Load(n, lang).c_str(), std::string(arg).c_str());
    return plat::StrPrintf(kStrings.Load(kStrErrorFrame, lang).c_str(), static_cast<int>(1000 + n), text.c_str());
}

std::string FormatMessage(uint32_t n, std::string_view arg) { return FormatMessage(n, arg, plat::GetUiLanguage()); }

} // namespace scriptrun
