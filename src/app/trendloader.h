#pragma once

#include "trendhost.h"

// Opens the trend window from the plug-in in the program's own library folder, loading it the
// first time; the plotting library comes with it only then. A plug-in that cannot be loaded
// raises an error that says why.
TForm* OpenTrendWindow(TComponent* Owner, TTrendHost* Host);
