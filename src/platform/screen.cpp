/*
 * TheScreen is the TScreen that the global Screen points at. Sizes, work areas and window placing
 * come from the platform unless tests set them. Before a QGuiApplication exists, the size falls
 * back to 1024x768 and the work areas to one area of that size.
 */
#include "screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdint>

namespace {

TScreen TheScreen;

// The pixels a window and an area have in common, counted without overflow.
int64_t Overlap(const QRect& A, int Left, int Top, int Width, int Height) {
  const int64_t L = std::max<int64_t>(A.left(), Left);
  const int64_t T = std::max<int64_t>(A.top(), Top);
  const int64_t R = std::min<int64_t>(int64_t(A.left()) + A.width(), int64_t(Left) + Width);
  const int64_t B = std::min<int64_t>(int64_t(A.top()) + A.height(), int64_t(Top) + Height);
  // Coordinates are widened to 64 bits before adding and multiplying. For example, area
  // (0,0,100,100) and a 100x100 window at 50,50 give L=50, T=50, R=100 and B=100, so the result is
  // 2500; disjoint rectangles give 0.
  return R > L && B > T ? (R - L) * (B - T) : 0;
}

const QScreen* Primary() {
  return qApp ? QGuiApplication::primaryScreen() : nullptr;
}

} // namespace

TScreen* Screen = &TheScreen;

int TScreen::Width() const {
  if (FWidth > 0)
    return FWidth;
  const QScreen* S = Primary();
  return S ? S->geometry().width() : 1024;
}

int TScreen::Height() const {
  if (FHeight > 0)
    return FHeight;
  const QScreen* S = Primary();
  return S ? S->geometry().height() : 768;
}

void TScreen::SetSize(int AWidth, int AHeight) {
  FWidth = AWidth;
  FHeight = AHeight;
}

void TScreen::ResetSize() {
  FWidth = FHeight = 0;
  FWorkAreas.clear();
  FCanPlaceWindows = -1;
}

bool TScreen::CanPlaceWindows() const {
  if (FCanPlaceWindows >= 0)
    return FCanPlaceWindows != 0;
  // A value of -1 defers to the platform, and a set bool is stored as 1 or 0; with no application
  // the answer is true.
  return !qApp || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TScreen::SetCanPlaceWindows(bool Value) {
  FCanPlaceWindows = Value;
}

std::vector<QRect> TScreen::WorkAreas() const {
  if (!FWorkAreas.empty())
    return FWorkAreas;
  std::vector<QRect> Areas;
  if (const QScreen* P = Primary()) {
    Areas.push_back(P->availableGeometry());
    for (const QScreen* S : QGuiApplication::screens())
      if (S != P)
        Areas.push_back(S->availableGeometry());
  }
  // A size set by tests replaces every display's area with one area of that size at the origin.
  if (Areas.empty() || FWidth > 0)
    Areas.assign(1, QRect(0, 0, Width(), Height()));
  return Areas;
}

void TScreen::SetWorkAreas(std::vector<QRect> Areas) {
  FWorkAreas = std::move(Areas);
}

QRect TScreen::WorkAreaFor(int Left, int Top, int Width, int Height) const {
  const std::vector<QRect> Areas = WorkAreas();
  // Areas are tried primary first, so a corner inside two areas picks the earlier one.
  for (const QRect& A : Areas)
    if (A.contains(Left, Top))
      return A;
  // Only a strictly larger overlap replaces Best, so ties keep the earlier area and a window
  // touching no area gets the primary one.
  QRect Best = Areas.front();
  int64_t Most = 0;
  for (const QRect& A : Areas)
    if (const int64_t O = Overlap(A, Left, Top, Width, Height); O > Most) {
      Most = O;
      Best = A;
    }
  return Best;
}

bool TScreen::OnAnyWorkArea(int Left, int Top, int Width, int Height) const {
  for (const QRect& A : WorkAreas())
    if (Overlap(A, Left, Top, Width, Height) > 0)
      return true;
  return false;
}
