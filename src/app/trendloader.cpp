#include "trendloader.h"

#include "sysutils.h"

#include <cstring>
#include <dlfcn.h>

TTrendOpen LoadTrendPlugin(const std::string& Path) {
  const std::string Cannot = "The trend view cannot be loaded: ";
  // A relative path would be looked for from the current folder.
  if (Path.empty() || Path.front() != '/')
    throw Exception(Cannot + Path + " is not an absolute path");
  // Left loaded even when refused: unloading code that may have registered itself with Qt is
  // not safe.
  void* Handle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    const char* Why = ::dlerror();
    throw Exception(Cannot + (Why ? Why : Path));
  }
  // The plug-in builds on the program's framework as it was built: one of another version
  // would read its objects wrongly.
  const auto Version = reinterpret_cast<TTrendVersion>(::dlsym(Handle, TrendVersionName));
  const char* Its = Version ? Version() : nullptr;
  if (!Its || std::strcmp(Its, TrendVersion) != 0)
    throw Exception(Cannot + Path + " is " +
                    (Its ? "of version " + std::string(Its) : std::string("of no known version")) +
                    ", the program of version " + TrendVersion);
  const auto Open = reinterpret_cast<TTrendOpen>(::dlsym(Handle, TrendOpenName));
  if (!Open)
    throw Exception(Cannot + Path + " lacks " + TrendOpenName);
  return Open;
}

TForm* OpenTrendWindow(TComponent* Owner, TTrendHost* Host) {
  // Loaded once, for the rest of the run: the windows it makes use its code until they go.
  static TTrendOpen Open = nullptr;
  if (!Open)
    Open = LoadTrendPlugin(ProgramLibraryPath(ProgramFile(), TrendLibraryName));
  return Open(Owner, Host);
}
