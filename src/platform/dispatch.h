#pragma once

#include <exception>
#include <string>
#include <utility>

class TComponent;

// Where the errors raised by program code go. The application object registers itself; without
// one they go to stderr.
class TErrorSink {
public:
  // The standard error box, at once, over the window of the component whose code raised the
  // error (none: a box of its own).
  virtual void ShowException(const std::string& Message, TComponent* Source) = 0;
  // The same box once the event loop or the shut-down gets to it.
  virtual void ShowExceptionLater(const std::string& Message) = 0;

protected:
  ~TErrorSink() = default;
};

void SetErrorSink(TErrorSink* Sink);

// Shows Message through the sink at once, over the window of Source.
void ShowError(const std::string& Message, TComponent* Source = nullptr) noexcept;

// Reports an error where raising it is no option (a destructor): after the fact.
void ReportErrorLater(const std::string& Message) noexcept;

// Runs program code on behalf of Qt, for Source (the control whose click or key it is, the timer
// whose tick). Qt must never see a C++ exception: an error is shown in the standard error box,
// over the window Source belongs to, and the program goes on.
template <class F> void SafeDispatch(TComponent* Source, F&& Code) noexcept {
  try {
    Code();
  } catch (const std::exception& E) {
    ShowError(E.what(), Source);
  } catch (...) {
    ShowError("Unknown error", Source);
  }
}

// The same for code that belongs to no window: its error box stands on its own.
template <class F> void SafeDispatch(F&& Code) noexcept {
  SafeDispatch(nullptr, std::forward<F>(Code));
}
