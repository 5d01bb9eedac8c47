/*
 * Writes the lines of the notice rule to stderr. Line prefixes each text and appends how many
 * times it came unsaid. Notice::Say records what was said and when, and resets that tally.
 * Messages::Say runs each keyed text as a fault that comes and goes at once. FPending lets Due
 * skip the walk over every key when nothing is left to say.
 */
#include "notice.h"

#include <ostream>

namespace zelkdrv {

void Notice::Say(Messages& M, std::chrono::nanoseconds Time, const std::string& Text,
                 const char* Then) {
  M.Line(Text, FMeanwhile, Then);
  // Went passes FText itself as Text, so this skips assigning the string onto itself.
  if (&Text != &FText)
    FText = Text;
  FSaid = true;
  FSaidThis = FActive;
  FLastSaid = Time;
  FMeanwhile = 0;
}

void Messages::Line(const std::string& Text, uint64_t Meanwhile, const char* Then) {
  FErr << "zelkdrv: " << Text;
  if (Meanwhile > 0) {
    FErr << " (" << Meanwhile << (Meanwhile == 1 ? " more time" : " more times")
         << " since it was last said";
    if (Then != nullptr)
      FErr << "; " << Then;
    FErr << ')';
  }
  FErr << '\n';
}

void Messages::Say(const std::string& Key, const std::string& Text) {
  Notice& N = FOnce[Key];
  const auto Time = Now();
  N.Came(*this, Time, [&Text] { return Text; });
  N.Went(*this, Time);
  FPending = 0;
  // Recounted over every key, not only this one, so FPending stays exact for Due.
  for (const auto& [Name, Each] : FOnce)
    FPending += Each.Unsaid() > 0 ? 1 : 0;
}

void Messages::Due() {
  if (FPending == 0)
    return;
  const auto Time = Now();
  FPending = 0;
  for (auto& [Name, Each] : FOnce) {
    Each.Went(*this, Time);
    FPending += Each.Unsaid() > 0 ? 1 : 0;
  }
}

} // namespace zelkdrv
