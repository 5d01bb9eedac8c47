#include "graphics.h"

#include "qtstr.h"

QColor ColorToQColor(TColor Color) {
  if (Color & clSystemColor) {
    switch (Color) {
    case clWindow:
    case clBtnHighlight:
      return QColor(255, 255, 255);
    case clBtnFace:
      return QColor(240, 240, 240);
    case clBtnShadow:
      return QColor(160, 160, 160);
    default:
      return QColor(0, 0, 0);
    }
  }
  return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

QFont TFont::ToQFont() const {
  // The framework's dialog font is narrower than the machine's usual sans-serif one; layouts
  // made for it fit where a font of Arial's widths stands in. Anything else falls back through
  // fontconfig to the nearest family, a sans-serif one when the name is unknown.
  static const bool Substituted = [] {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Arial"),
                                QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    return true;
  }();
  (void)Substituted;
  QFont F(ToQString(Name));
  F.setStyleHint(QFont::SansSerif);
  const int Pixels = Height < 0 ? -Height : (Height * 4 + 2) / 5;
  F.setPixelSize(Pixels > 0 ? Pixels : 11);
  F.setBold(Style & fsBold);
  F.setItalic(Style & fsItalic);
  F.setUnderline(Style & fsUnderline);
  F.setStrikeOut(Style & fsStrikeOut);
  return F;
}
