// panelsim's start-up: its command line, the placement of its windows kept in "panelsim.ini", and
// the window names by which the IDE and iceport find it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace panelsim {

// The main window's class; the IDE and iceport look for it, and a second start finds the first.
inline constexpr const char* kFrameClass = "panelsim";
// The IDE's main window, told when panelsim closes.
inline constexpr const char* kIdeClass = "Oakmere";
inline constexpr uint32_t kCloseNotice = 0x01170800;
// The IDE's requests: stop the refresh; stop and take the new start mode (wParam).
inline constexpr uint32_t kMsgStopRefresh = 1634;
inline constexpr uint32_t kMsgExecMode = 1635;
// iceport's close request goes to the floating LCD window under these names.
inline constexpr const char* kCloseLcdSim = "CLOSE_LCD_SIM";
inline constexpr const char* kLcdWindowClass = "AfxWnd42s";
inline constexpr const char* kLcdWindowTitle = "Varnel LCD Simulator";

struct CommandLine {
    int startMode = 1;
    std::string chip;
    std::string path;   // the panel file; the rest of the line, blanks and all
    std::string first;  // the line up to the end of its first word
};
// Words separated by blanks: the start mode (1 when missing), the chip name, then the path.
CommandLine ParseCommandLine(std::string_view text);

// A window placement record as the [Window] keys hold it.
struct Placement {
    int32_t flags = -1, showCmd = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    int32_t normalLeft = 0, normalTop = 0, normalRight = 0, normalBottom = 0;
    bool operator==(const Placement&) const = default;
};
std::string SettingsPath();  // "panelsim.ini" in the application-data folder
Placement ReadPlacement(const std::string& ini);
bool WritePlacement(const std::string& ini, const Placement& p);

// The floating LCD window's position, [Panel] left and top; a value beyond the screen is 0.
struct Point {
    int x = 0, y = 0;
};
Point ReadPanelPosition(const std::string& ini, int screenWidth, int screenHeight);
void WritePanelPosition(const std::string& ini, int left, int top);

// The refresh period of a speed slider position 1..10 (55 ms each), and its label.
int PeriodOfPosition(int position);
int PositionOfPeriod(int periodMs);
std::string SpeedLabel(int position);

// The user guide named by the code page, "BenchlineUsersGuide(1252).pdf" when that one is missing.
std::string ManualPath(const std::string& programDir, int codePage);

} // namespace panelsim
