#include "app.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "files.h"
#include "platform/ini.h"
#include "platform/strings.h"
#include "state.h"

namespace panelsim {

namespace {

size_t SkipBlanks(std::string_view t, size_t at) {
    while (at < t.size() && t[at] == ' ') ++at;
    return at;
}
size_t WordEnd(std::string_view t, size_t at) {
    while (at < t.size() && t[at] != ' ') ++at;
    return at;
}

constexpr const char* kWindowKeys[] = {"flags", "showCmd", "MinX", "MinY", "MaxX", "MaxY",
                                       "NormalLeft", "NormalTop", "NormalRight", "NormalBottom"};

std::array<int32_t*, 10> Fields(Placement& p) {
    return {&p.flags, &p.showCmd, &p.minX, &p.minY, &p.maxX, &p.maxY,
            &p.normalLeft, &p.normalTop, &p.normalRight, &p.normalBottom};
}

} // namespace

CommandLine ParseCommandLine(std::string_view text) {
    CommandLine c;
    size_t begin = SkipBlanks(text, 0);
    size_t end = WordEnd(text, begin);
    c.first = std::string(text.substr(0, end));
    if (end > begin) c.startMode = std::atoi(std::string(text.substr(begin, end - begin)).c_str());
    begin = SkipBlanks(text, end);
    end = WordEnd(text, begin);
    c.chip = std::string(text.substr(begin, end - begin));
    if (end < text.size()) c.path = std::string(text.substr(end + 1));
    // What a shell or a starter adds at the end of a line is no part of a file name.
    while (!c.path.empty() && (c.path.back() == '\n' || c.path.back() == '\r')) c.path.pop_back();
    return c;
}

std::string SettingsPath() { return JoinPath(Shared().m_szAppDataPath, "panelsim.ini"); }

Placement ReadPlacement(const std::string& ini) {
    Placement p;
    const auto fields = Fields(p);
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = plat::ini::GetInt(ini, "Window", kWindowKeys[i], i == 0 ? -1 : 0);
    return p;
}

bool WritePlacement(const std::string& ini, const Placement& p) {
    Placement copy = p;
    const auto fields = Fields(copy);
    bool ok = true;
    for (size_t i = 0; i < fields.size(); ++i)
        ok = plat::ini::WriteString(ini, "Window", kWindowKeys[i], std::to_string(*fields[i]).c_str()) && ok;
    return ok;
}

Point ReadPanelPosition(const std::string& ini, int screenWidth, int screenHeight) {
    Point p{plat::ini::GetInt(ini, "Panel", "left", 0), plat::ini::GetInt(ini, "Panel", "top", 0)};
    if (p.x < 0 || p.x > screenWidth) p.x = 0;
    if (p.y < 0 || p.y > screenHeight) p.y = 0;
    return p;
}

void WritePanelPosition(const std::string& ini, int left, int top) {
    plat::ini::WriteString(ini, "Panel", "left", std::to_string(left).c_str());
    plat::ini::WriteString(ini, "Panel", "top", std::to_string(top).c_str());
}

int PeriodOfPosition(int position) { return std::clamp(position, 1, 10) * 55; }
int PositionOfPeriod(int periodMs) { return std::clamp(periodMs / 55, 1, 10); }
std::string SpeedLabel(int position) {
    return plat::StrPrintf("approximate to %2.1fHz", 1000.0 / (std::clamp(position, 1, 10) * 55));
}

std::string ManualPath(const std::string& programDir, int codePage) {
    std::string own = JoinPath(programDir, plat::StrPrintf("BenchlineUsersGuide(%d).pdf", codePage));
    if (IsFile(own)) return own;
    return JoinPath(programDir, "BenchlineUsersGuide(1252).pdf");
}

} // namespace panelsim
