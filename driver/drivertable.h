#pragma once

// The widths the kernel's counter drivers count in (docs/counter-drivers.md), for a count that
// shows no usable ceiling: known by the driver of the device a counter device belongs to.

#include <optional>
#include <string>

#include "files.h"

namespace zelkdrv {

struct Parent {
  // The name of its driver, empty when it has none.
  std::string Driver;
  // The compatible strings of its device-tree node's parent, NUL-separated: a microchip TCB
  // block's tell its 16-bit kind from its 32-bit ones.
  std::string Compatible;
};

// The device the counter device in Folder belongs to, from its parent's links.
Parent ParentOf(Files& F, const std::string& Folder);

// The width count number Count of such a device counts in, or nothing where the table does not
// know it.
std::optional<int> KnownWidth(const Parent& P, unsigned Count);

} // namespace zelkdrv
