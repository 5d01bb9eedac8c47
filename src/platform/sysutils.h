#pragma once

#include <exception>
#include <string>

// The framework's error classes. Every error the program raises is an Exception or a
// descendant; the application object shows its Message in the standard error box.
class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : Message(std::move(Msg)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

class EIntOverflow : public Exception {
public:
  using Exception::Exception;
};

class EOverflow : public Exception {
public:
  using Exception::Exception;
};

class ERangeError : public Exception {
public:
  using Exception::Exception;
};

// Regional number settings. Texts are single-byte (Latin-1), so each separator is one char.
struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
};

// The process-wide settings; tests may assign to them directly.
TFormatSettings& FormatSettings();

class QLocale;

// The separators of a locale as single Latin-1 characters.
TFormatSettings FormatSettingsOf(const QLocale& Locale);

// Fills FormatSettings() from the user's locale ('.' and ',' when none is set).
void LoadRegionalSettings();
