#include "hints/Hint_manager_unit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "hints/Hint_unit.h"

namespace {

// Read anew for every popup, so a screen added, removed or resized moves the next one.
ScreenArea PrimaryScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect geometry = screen->geometry();
  return {geometry.width(), geometry.height(), geometry.x(), geometry.y()};
}

}  // namespace

void CHintManager::Add(const std::string& url, const std::string& text,
                       std::optional<uint64_t> postSerial, bool clickable, int picture) {
  auto* wnd = new THintWnd;
  const HintPoint slot = columns.Take(PrimaryScreen());
  connect(wnd, &THintWnd::Closed, this, [this, wnd] { Remove(wnd); });
  connect(wnd, &THintWnd::Viewed, this, &CHintManager::Viewed);
  wnd->Start(slot.x, slot.y, url, text, postSerial, clickable, picture);
  wnd->repaint();  // picture and text are there before the first tick
  hints.push_back(wnd);
}

void CHintManager::Remove(THintWnd* wnd) {
  columns.Restart();
  const auto found = std::find(hints.begin(), hints.end(), wnd);
  // Only a popup of this stack is destroyed, and only once.
  if (found == hints.end()) return;
  hints.erase(found);
  wnd->Timer1->stop();
  wnd->hide();
  wnd->deleteLater();
}

CHintManager::~CHintManager() {
  for (THintWnd* wnd : hints) delete wnd;
}

HintPoint CHintManager::Next() {
  return columns.Next(PrimaryScreen());
}
