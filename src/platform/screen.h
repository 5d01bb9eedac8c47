#pragma once

#include <QRect>
#include <vector>

// The displays the program's windows open on.
class TScreen {
public:
  // The primary display's size in pixels, unless tests set one.
  int Width() const;
  int Height() const;
  void SetSize(int AWidth, int AHeight);
  // Back to what the platform says, in every respect tests may set.
  void ResetSize();

  // The part of each display that windows may take (without panels and docks), the primary one
  // first; tests may set them. Never empty: without any display, one of the primary's size.
  std::vector<QRect> WorkAreas() const;
  void SetWorkAreas(std::vector<QRect> Areas);
  // The work area a window at Left, Top of Width x Height pixels opens on: the one that holds its
  // top left corner, else the one it overlaps most, else the primary one. Any int is taken,
  // however far off it lies.
  QRect WorkAreaFor(int Left, int Top, int Width, int Height) const;
  // Whether such a window overlaps any work area at all.
  bool OnAnyWorkArea(int Left, int Top, int Width, int Height) const;
  // Whether the program can place its windows and read their place: not on a Wayland desktop,
  // where the compositor places them. Tests may say.
  bool CanPlaceWindows() const;
  void SetCanPlaceWindows(bool Value);

private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<QRect> FWorkAreas;
  int FCanPlaceWindows = -1; // -1: as the platform says
};

extern TScreen* Screen;
