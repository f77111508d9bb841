#pragma once
// What a user can read: the face a widget really draws with, and whether a text fits the room a
// widget gives it.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>

// The windows are measured for a face of Arial's widths; DejaVu Sans, the usual fallback, is
// wider.
inline constexpr char kDesignedFace[] = "Liberation Sans";

inline testing::AssertionResult DrawsInDesignedFace(const QWidget* widget) {
  const QString family = QFontInfo(widget->font()).family();
  if (family == kDesignedFace) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << widget->objectName().toStdString() << " draws in " << family.toStdString();
}

inline testing::AssertionResult Fits(const QString& what, int needed, int room) {
  if (needed <= room) return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << what.toStdString() << " needs " << needed << " pixels, has " << room;
}
