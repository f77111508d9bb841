#pragma once
// Small pictures are drawn once in a 16 × 16 design grid and rendered at whatever size an icon is
// asked for, so they stay sharp on large screens too.
#include <QIcon>
#include <QPainter>
#include <functional>

using IconDrawing = std::function<void(QPainter& painter)>;

// An icon that renders `draw` (coordinates 0..16 on both axes, antialiased) at a size when that
// size is first shown, and keeps it; it offers 16, 24, 32 and 48 pixels to those that pick.
QIcon PaintedIcon(const IconDrawing& draw);

// `colour` moved towards white by `amount` (0 keeps it, 1 gives white).
QColor Lightened(const QColor& colour, double amount);
