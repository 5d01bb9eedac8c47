#pragma once

#include "application.h"
#include "kinicomp.h"

// Remembers its window's left, top, width and height as "L,T,W,H" in the INI file: applied
// once the window has been built, written when the keeper is destroyed with the window.
class TSavePos : public TComponent {
  DECLARE_CLASS_INFO()
public:
  explicit TSavePos(TComponent* AOwner);
  ~TSavePos() override;

  TIniSave* Ini() const { return FIni.get(); }
  TForm* Form() const { return FForm; }

  void Loaded() override;

  virtual std::string GetAsString() const;
  // Applies each readable part at once, then keeps the window reachable on the screen.
  virtual void SetAsString(const std::string& Value);

private:
  TForm* FForm = nullptr;
  std::unique_ptr<TIniSave> FIni;
  // Where the platform cannot place windows: the left and top as read, written back as they were.
  int FHeldLeft = 0, FHeldTop = 0;
};
