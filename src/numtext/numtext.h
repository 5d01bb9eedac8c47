#pragma once

#include <optional>
#include <string>

// Number texts in the user's locale. The separators come from FormatSettings() and are read
// on every call, so a change of the settings takes effect at once.

int IMax(int A, int B);
int IMin(int A, int B);

// The text without ',' (unless ',' is the decimal separator), blanks and no-break spaces.
std::string CleanNumberText(const std::string& S);

// Reads a number. With ',' as the decimal separator the whole text must be a number written
// with ','; otherwise '.' is the decimal point and a text that stops being a number early
// yields the digits read so far. A text grouped with the thousand separator exactly as
// FormatDesim groups it reads as its value, whatever the separator. Malformed text gives
// Default; a value too large for a double raises EOverflow on the '.' path and gives Default
// on the ',' path.
double TextToFloatDef(const std::string& S, double Default);
double TextToFloat(const std::string& S);

// A stored number text written under the usual regional convention other than the current one
// (',' as the decimal point with '.', a blank or no grouping; '.' with ',' or no grouping),
// for a value shown with Decimals decimals: its value when the text has that convention's exact
// shape and not the current one's, else nothing (the text reads as it always did). The exact
// shape: an optional '-', a whole part ungrouped or grouped in threes, then, for Decimals above
// 0, the decimal separator and one or more digits. Decimals below 0 (the general format) give
// nothing.
std::optional<double> ValueInOtherConvention(const std::string& Text, int Decimals);

// Desim below 0: the general format (15 significant digits, no grouping). Otherwise Desim
// decimals (18 is the most; a larger count means 2) with thousand separators.
std::string FormatDesim(int Desim, double Value);

// The decimals the fraction of Value needs in the general format; -1 for a whole value.
int CountDecimals(double Value);

// Removes the first token and its delimiter from S and returns the token, or Default when the
// token is empty. An empty Delimiters takes the whole of S.
std::string CutToken(std::string& S, const std::string& Delimiters, const std::string& Default);

// CutToken, read as a 32-bit integer (decimal, or '$' and up to eight hex digits); Default
// when the token is not such a number.
int CutIntToken(std::string& S, const std::string& Delimiters, int Default);
