/* A library that leaves the file "loaded-marker" in the current folder as soon as anything loads
   it: the program must never load a library from there. */

#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void LeaveMarker(void) {
  int Fd = open("loaded-marker", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (Fd >= 0)
    close(Fd);
}
