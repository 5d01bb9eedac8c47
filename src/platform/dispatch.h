#pragma once

#include <exception>
#include <string>

// Where the errors raised by program code go. The application object registers itself; without
// one they go to stderr.
class TErrorSink {
public:
  // The standard error box, at once.
  virtual void ShowException(const std::string& Message) = 0;
  // The same box once the event loop or the shut-down gets to it.
  virtual void ShowExceptionLater(const std::string& Message) = 0;

protected:
  ~TErrorSink() = default;
};

void SetErrorSink(TErrorSink* Sink);

// Shows Message through the sink at once.
void ShowError(const std::string& Message) noexcept;

// Reports an error where raising it is no option (a destructor): after the fact.
void ReportErrorLater(const std::string& Message) noexcept;

// Runs program code on behalf of Qt. Qt must never see a C++ exception: an error is shown in the
// standard error box and the program goes on.
template <class F> void SafeDispatch(F&& Code) noexcept {
  try {
    Code();
  } catch (const std::exception& E) {
    ShowError(E.what());
  } catch (...) {
    ShowError("Unknown error");
  }
}
