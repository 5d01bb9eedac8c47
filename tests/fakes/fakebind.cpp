/*
 * Binds the program to the fake's functions, throwing unless BindDriver returns empty.
 */
#include "fakedrv.h"
#include "zelkio.h"

#include <stdexcept>

namespace fakedrv {

void BindToProgram() {
  if (!BindDriver(&Symbol).empty())
    throw std::logic_error("the recording driver lacks a function of the library");
}

} // namespace fakedrv
