/*
 * Sends error messages to the registered sink, or prints them to stderr when no sink is set or the
 * sink itself throws.
 */
#include "dispatch.h"

#include <cstdio>

namespace {

// Not owned; stays null until SetErrorSink, and passing null restores the stderr route.
TErrorSink* TheSink = nullptr;

// An error box that fails itself still leaves the message on stderr.
template <class FShow> void Route(FShow&& Show, const std::string& Message) noexcept {
  // A throw from the sink is swallowed here and falls through to stderr, so nothing escapes the
  // noexcept callers.
  try {
    if (TheSink) {
      Show(*TheSink);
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

void ShowError(const std::string& Message, TComponent* Source) noexcept {
  Route([&](TErrorSink& S) { S.ShowException(Message, Source); }, Message);
}

void ReportErrorLater(const std::string& Message) noexcept {
  Route([&](TErrorSink& S) { S.ShowExceptionLater(Message); }, Message);
}
