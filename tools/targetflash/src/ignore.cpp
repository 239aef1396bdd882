#include "ignore.h"

#include "platform/ini.h"
#include "platform/numparse.h"

namespace targetflash {

bool ReadIgnoreAreas(const std::string& settingsFile, const std::string& body, std::vector<CIgnoreArea>& areas) {
    std::string value = plat::ini::GetString(settingsFile, "EraseIgnore", body, "", 1024);
    if (value.empty()) return false;
    std::vector<int32_t> numbers;
    size_t start = 0;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos) comma = value.size();
        std::string token = value.substr(start, comma - start);
        if (!token.empty()) {
            size_t at = token.find_first_not_of(" \t");
            std::string_view digits = at == std::string::npos ? std::string_view() : std::string_view(token).substr(at);
            if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) digits.remove_prefix(2);
            uint32_t n = 0;
            for (char c : digits) {
                int d = plat::HexDigitValue(c);
                if (d < 0) break;
                n = n * 16 + static_cast<uint32_t>(d);
            }
            numbers.push_back(static_cast<int32_t>(n));
            if (numbers.size() % 2 == 0) areas.push_back({numbers[numbers.size() - 2], numbers.back()});
        }
        start = comma + 1;
    }
    return numbers.size() % 2 == 0;
}

PageMap CreatePageMap(int32_t words, int32_t pageSize) {
    PageMap map;
    map.pageSize = pageSize;
    if (pageSize > 0 && words > 0) map.todo.assign(static_cast<size_t>(words / pageSize), 1);
    return map;
}

} // namespace targetflash
