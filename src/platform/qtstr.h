#pragma once

#include <QString>
#include <string>

// Texts inside the program are single-byte Latin-1 strings; they become QStrings only where they
// cross into Qt. Both directions keep every byte, NUL included.
QString ToQString(const std::string& S);
// A character outside Latin-1 becomes '?'.
std::string FromQString(const QString& S);
