#pragma once

#include "trendhost.h"

#include <string>

// Loads the trend plug-in at Path (an absolute path) and gives its entry; raises an error that
// says why when it cannot be loaded or is of another version than the program.
TTrendOpen LoadTrendPlugin(const std::string& Path);

// Opens the trend window from the plug-in in the program's own library folder, loading it the
// first time; the plotting library comes with it only then. A plug-in that cannot be loaded
// raises an error that says why.
TForm* OpenTrendWindow(TComponent* Owner, TTrendHost* Host);
