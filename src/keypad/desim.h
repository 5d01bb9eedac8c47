#pragma once

#include <string>

// The keypad's register: one number built key by key. It knows how far the typing has got,
// shows the text of that stage, steps back on backspace, and holds the result of a calculator
// operation between two other registers, together with the caller's limits.
//
// Where the keys leave the behaviour open:
// - A decimal point on a Loaded number starts its typed form at the point: the number is cut
//   toward zero to its whole part, so 15 shows "15." and the next digits are its decimals, and
//   text and value agree. A negative number cut to zero keeps its minus (-0.25 shows "-0.").
// - Backspace drops exactly one digit wherever a double holds the digits, with no integer type
//   in between: whole numbers of any size, and typed decimals beside a huge whole part.
// - A whole Loaded number keeps its exact value on Backspace; its text is never read back, as
//   the general format rounds beyond 15 digits. Other Loaded numbers are read back from their
//   text without its grouping, so no thousand separator ('.', '\'') can change them. A maximum
//   of decimals below -1 counts as -1 there.
// - INF and NAN (from arithmetic, or from endless whole digits, which end in INF) have no last
//   digit: Backspace clears the register, except in the Point state, where the point goes first.
// - A NAN is neither over nor under the limits and not InRange either, so it cannot be accepted.
// - The sign of a zero lives in FSign alone; FNumber never holds -0. GetValue of a zero is thus
//   -0 exactly when a minus is pending.
class cDesim {
public:
  // Entry states. From 1 to FMaxDecimals, FState counts the decimals typed.
  static constexpr int Loaded = -3;
  static constexpr int Empty = -2;
  static constexpr int Whole = -1;
  static constexpr int Point = 0;

  cDesim(int MinDecimals, double Value, double LowLimit, double HighLimit, int MaxDecimals);

  void Load(double Value);
  void LoadFrom(const cDesim& Other);
  void TakeValue(const cDesim& Other);
  void SetValue(double Value);
  void Clear();

  // Digit is 0 to 9.
  void AddDigit(int Digit);
  void DecimalPoint();
  // False when there was nothing to remove.
  bool Backspace();
  void Negate();
  void AddStep(double Delta);

  // A and B are read before the result is written, so either may be this register.
  void Add(const cDesim& A, const cDesim& B);
  void Subtract(const cDesim& A, const cDesim& B);
  void Multiply(const cDesim& A, const cDesim& B);
  // A divided by a zero B gives A.
  void Divide(const cDesim& A, const cDesim& B);
  // '*' or 'x', '+', '-', '/'; any other Op leaves the register as it is.
  void Calculate(char Op, const cDesim& A, const cDesim& B);
  static bool IsOperator(char Ch);

  double GetValue() const;
  std::string GetText() const;
  bool IsLoaded() const { return FState == Loaded; }
  bool IsOver() const;
  bool IsUnder() const;
  bool InRange() const;

  int State() const { return FState; }
  int Sign() const { return FSign; }

private:
  void SetNumber(double Value);

  double FNumber;
  int FState;
  int FSign;
  int FMinDecimals;
  int FMaxDecimals;
  double FLowLimit;
  double FHighLimit;
};
