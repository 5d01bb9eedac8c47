#include "dispatch.h"

#include <cstdio>

namespace {

TErrorSink* TheSink = nullptr;

void ToStderr(const std::string& Message) noexcept {
  std::fprintf(stderr, "%s\n", Message.c_str());
}

} // namespace

void SetErrorSink(TErrorSink* Sink) {
  TheSink = Sink;
}

// An error box that fails itself still leaves the message on stderr.
void ShowError(const std::string& Message) noexcept {
  try {
    if (TheSink) {
      TheSink->ShowException(Message);
      return;
    }
  } catch (...) {
  }
  ToStderr(Message);
}

void ReportErrorLater(const std::string& Message) noexcept {
  try {
    if (TheSink) {
      TheSink->ShowExceptionLater(Message);
      return;
    }
  } catch (...) {
  }
  ToStderr(Message);
}
