#pragma once

#include "trendbuffer.h"

#include <string>

// Writes the samples of the span ending at End to the file Path, for other programs: a header
// line whose first column names the wall-clock date and time of the first sample written
// (StartText), then one line a sample, the time in seconds from that first sample, the reading,
// the speed and the raw count, with '.' decimals and ',' between the fields, whatever the
// regional settings. The file is replaced whole or not at all; a failure raises
// Exception("Unable to write to <path>: <reason>"). A symbolic link stays a link and the file it
// leads to is written, made where it is not there yet, as the system follows the link.
void WriteTrendCsv(const std::string& Path, const TTrendBuffer& Buffer, double Span, double End,
                   const std::string& StartText);
