#pragma once

#include "forms.h"

// Builds a form from its layout code. While it lives, the form and every component added
// are csLoading; each is named before its properties are applied. Finish() then calls Loaded
// on the form and on each component in layout order.
class TFormLoader {
public:
  TFormLoader(TForm* Root, const std::string& Name);
  TFormLoader(const TFormLoader&) = delete;
  TFormLoader& operator=(const TFormLoader&) = delete;

  template <class T> T* Add(const std::string& Name, TWinControl* Parent = nullptr) {
    T* C = new T(FRoot);
    Register(C, Name, Parent);
    return C;
  }
  void Finish();

private:
  void Register(TComponent* C, const std::string& Name, TWinControl* Parent);
  TForm* FRoot;
  std::vector<TComponent*> FLoading;
};
