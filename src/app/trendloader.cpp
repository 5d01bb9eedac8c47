#include "trendloader.h"

#include "sysutils.h"

#include <dlfcn.h>

TForm* OpenTrendWindow(TComponent* Owner, TTrendHost* Host) {
  // Loaded once, for the rest of the run: the windows it makes use its code until they go.
  static TTrendOpen Open = nullptr;
  if (!Open) {
    const std::string Path = ProgramLibraryPath(ProgramFile(), TrendLibraryName);
    void* Handle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Handle) {
      const char* Why = ::dlerror();
      throw Exception("The trend view cannot be loaded: " + std::string(Why ? Why : Path));
    }
    Open = reinterpret_cast<TTrendOpen>(::dlsym(Handle, TrendOpenName));
    if (!Open)
      throw Exception("The trend view cannot be loaded: " + Path + " lacks " + TrendOpenName);
  }
  return Open(Owner, Host);
}
