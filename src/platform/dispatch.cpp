#include "dispatch.h"

#include <cstdio>

namespace {

TErrorSink* TheSink = nullptr;

// An error box that fails itself still leaves the message on stderr.
void Route(void (TErrorSink::*Show)(const std::string&), const std::string& Message) noexcept {
  try {
    if (TheSink) {
      (TheSink->*Show)(Message);
      return;
    }
  } catch (...) {
  }
  std::fprintf(stderr, "%s\n", Message.c_str());
}

} // namespace

void SetErrorSink(TErrorSink* Sink) {
  TheSink = Sink;
}

void ShowError(const std::string& Message) noexcept {
  Route(&TErrorSink::ShowException, Message);
}

void ReportErrorLater(const std::string& Message) noexcept {
  Route(&TErrorSink::ShowExceptionLater, Message);
}
