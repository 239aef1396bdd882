// targetflash's about box: the program's name with its version and build date.
#pragma once

#include <QDialog>

namespace targetflash {

// The program name and version the about box shows.
inline constexpr const char* kAboutVersion = "QX8_IAP, Version 1.3.3";
// The window menu's item that opens it.
inline constexpr const char* kAboutItem = "&About QX8_UART_IAP...";

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace targetflash
