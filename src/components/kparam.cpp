#include "kparam.h"

const TClassInfo& TkCheckBox::StaticClassInfo() {
  static const TClassInfo Info("TkCheckBox", &TCheckBoxIni::StaticClassInfo(), {});
  return Info;
}
