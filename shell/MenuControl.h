#pragma once

class Main;

// The main window's own show/hide and help commands.
namespace MenuControl {

// The status bar shown or hidden by the check mark of StatesBarVisble.
void StatesBarVisble(Main& main);

// The three switching modes: none, list and tab.
void NoChangeView(Main& main);
void ListView(Main& main);
void TabView(Main& main);

// Opens Readme.txt of the working folder, or the one beside the program, in the desktop's viewer.
void Readme(Main& main);

// The about box, modal.
void About(Main& main);

// Asks the site for the newest version and writes the report into the active document.
void VersionChecks(Main& main);

}  // namespace MenuControl
