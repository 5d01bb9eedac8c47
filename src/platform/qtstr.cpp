/*
 * Converts between std::string and QString, one Latin-1 byte per character.
 */
#include "qtstr.h"

QString ToQString(const std::string& S) {
  return QString::fromLatin1(S.data(), qsizetype(S.size()));
}

std::string FromQString(const QString& S) {
  const QByteArray B = S.toLatin1();
  return std::string(B.constData(), size_t(B.size()));
}
