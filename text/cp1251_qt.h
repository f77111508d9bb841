#pragma once
// The widget side of the Windows-1251 boundary, for the Qt code only: the rest of text/ stays
// plain C++.
#include <QString>
#include <string>
#include <string_view>

#include "text/cp1251.h"

inline QString Cp1251ToQString(std::string_view bytes) {
  return QString::fromStdString(Cp1251ToUtf8(bytes));
}

inline std::string QStringToCp1251(const QString& text) {
  return Utf8ToCp1251(text.toStdString());
}
