/* A trend plug-in of another version of the program: it must not be used. */

const char* CountertestTrendVersion(void) {
  return "0.9.0";
}

void* CountertestTrendOpen(void* Owner, void* Host) {
  (void)Host;
  return Owner;
}
