#pragma once

#include "kinicomp.h"

// The program's persistent check box. Its class name alone matters: it gives the binding the
// generic name "kCheckBox" and the caption rule the prefix to strip.
class TkCheckBox : public TCheckBoxIni {
public:
  using TCheckBoxIni::TCheckBoxIni;
};
