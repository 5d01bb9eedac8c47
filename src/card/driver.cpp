// The driver library's twelve functions, bound at run time from the library the program loads.

#include "zelkio.h"

#include "sysutils.h"

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>

// Return type, name, parameters and arguments of each function, in the library's order.
#define ZELKDRV_FUNCTIONS(X)                                                                       \
  X(int32_t, CreateDriver, (int32_t Reserved), (Reserved))                                         \
  X(int16_t, IsCardOK, (), ())                                                                     \
  X(int32_t, EnableCounter, (int32_t Counter, int32_t Enable), (Counter, Enable))                  \
  X(int32_t, SetCounterMultiplier, (int32_t Counter, double Multiplier), (Counter, Multiplier))    \
  X(int32_t, SetCntSpeedMultiplier, (int32_t Counter, double Multiplier), (Counter, Multiplier))   \
  X(int32_t, SetCounterDirectionInverse, (int32_t Counter, int32_t Inverse), (Counter, Inverse))   \
  X(int32_t, SetCounter, (int32_t Counter, double Value), (Counter, Value))                        \
  X(double, ReadCounter, (int32_t Counter), (Counter))                                             \
  X(double, ReadCntSpeed, (int32_t Counter), (Counter))                                            \
  X(int32_t, ReadCounterPhysValue, (int32_t Counter), (Counter))                                   \
  X(int32_t, LoadZelkIoCardChips, (int32_t A, int32_t B, int32_t C), (A, B, C))                    \
  X(int32_t, EnableIO, (int32_t Enable), (Enable))

namespace {

// The library's functions are C functions.
extern "C" {
// For each function, an alias NameFn of a pointer to it; for example, ReadCounterFn is
// double(*)(int32_t).
#define DRIVER_TYPE(R, Name, Params, Args) using Name##Fn = R(*) Params;
ZELKDRV_FUNCTIONS(DRIVER_TYPE)
#undef DRIVER_TYPE
}

// Takes the arguments so the unbound bodies make use of their parameters.
template <class... T> void Ignore(const T&...) {}

// Without a library the card is simply not there.
#define UNBOUND(R, Name, Params, Args)                                                             \
  extern "C" R Unbound##Name Params {                                                              \
    Ignore Args;                                                                                   \
    return R();                                                                                    \
  }
// Each UnboundName returns R(): 0 or 0.0, so IsCardOK reads false and every reading reads 0.
ZELKDRV_FUNCTIONS(UNBOUND)
#undef UNBOUND

struct TDriver {
// Every pointer starts at its Unbound function, so a call made before binding never goes through
// null.
#define FIELD(R, Name, Params, Args) Name##Fn Name = Unbound##Name;
  ZELKDRV_FUNCTIONS(FIELD)
#undef FIELD
};

// The one table the forwarders call through; it changes only as a whole, in BindDriver.
TDriver Bound;

} // namespace

// The functions declared in zelkio.h, each passing its arguments unchanged to the pointer in
// Bound.
#define FORWARD(R, Name, Params, Args)                                                             \
  R Name Params {                                                                                  \
    return Bound.Name Args;                                                                        \
  }
ZELKDRV_FUNCTIONS(FORWARD)
#undef FORWARD

std::vector<std::string> BindDriver(const std::function<void*(const char* Name)>& Lookup) {
  TDriver Found;
  std::vector<std::string> Missing;
// Every name is looked up even after a miss, so Missing lists all absent functions in macro order.
#define RESOLVE(R, Name, Params, Args)                                                             \
  if (void* Address = Lookup(#Name))                                                               \
    Found.Name = reinterpret_cast<Name##Fn>(Address);                                              \
  else                                                                                             \
    Missing.emplace_back(#Name);
  ZELKDRV_FUNCTIONS(RESOLVE)
#undef RESOLVE
  if (Missing.empty())
    Bound = Found;
  return Missing;
}

std::string LoadDriverLibrary(const std::string& Path) {
  const std::string Library = "The card library " + Path;
  if (Path.empty() || Path.front() != '/')
    return Library + " is not an absolute path.";
  struct stat St;
  // stat separates a file that is not there, reported with errno's text, from one dlopen refuses.
  if (::stat(Path.c_str(), &St) != 0)
    return Library + " cannot be found: " + std::strerror(errno) + ".";
  // Loaded once for the whole run: the program never unloads it.
  void* Handle = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!Handle) {
    const char* Why = ::dlerror();
    // dlerror may give null, and then "unknown error" is reported instead.
    return Library + " cannot be loaded: " + (Why ? Why : "unknown error") + ".";
  }
  const std::vector<std::string> Missing =
      BindDriver([Handle](const char* Name) { return ::dlsym(Handle, Name); });
  if (Missing.empty())
    return "";
  // Names joined with ", ": a Missing of {SetCounter, EnableIO} gives "lacks the functions
  // SetCounter, EnableIO.".
  std::string Names;
  for (const std::string& N : Missing)
    Names += (Names.empty() ? "" : ", ") + N;
  ::dlclose(Handle);
  // The handle was closed just before this, since nothing was bound from it.
  return Library + " lacks the function" + (Missing.size() > 1 ? "s " : " ") + Names + ".";
}

// The same folder rule as the trend plug-in, through ProgramLibraryPath with DriverLibraryName.
std::string DriverLibraryPath(const std::string& ProgramFile) {
  return ProgramLibraryPath(ProgramFile, DriverLibraryName);
}
