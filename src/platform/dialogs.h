#pragma once

#include "classes.h"

#include <functional>
#include <string>

class TForm;

// The dialog that asks for the name of a file to write: Execute shows it, tied to the window of
// the form that owns this component (its owner is passed by the window that opens it, at
// construction), and gives true with FileName set when the operator chose a file.
class TSaveDialog : public TComponent {
public:
  explicit TSaveDialog(TComponent* AOwner) : TComponent(AOwner) {}

  bool Execute();

  std::string Title;
  // The name the dialog proposes, and then the one chosen.
  std::string FileName;
  // Qt's form: "CSV files (*.csv);;All files (*)".
  std::string Filter;

  // Tests answer the dialog themselves: the hook gets it and gives what Execute gives.
  static std::function<bool(TSaveDialog& Dialog)> ExecuteHook;
};
