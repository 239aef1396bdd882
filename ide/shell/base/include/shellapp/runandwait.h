// A program run while the main window waits for it.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace shellapp {

// Runs a program with the window disabled and its events served until the program ends: 1, or 0
// (after the system's text for the error) when it cannot start.
int RunAndWait(QWidget* window, const std::vector<std::string>& argv);
// The window takes the keys back from a program that held it disabled. The program's window had
// the focus, and where no window manager hands it back the keys would go nowhere; a request made
// before this process has seen an event since that program took the focus may be refused, so it is
// asked again once the events of its closing are served.
void BackToWindow(QWidget* window);

} // namespace shellapp
