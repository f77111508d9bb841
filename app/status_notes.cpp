/*
 * Joins the notes of all topics, in enum order, into one status bar message.
 */
#include "app/status_notes.h"

#include <QStatusBar>
#include <QStringList>

void StatusNotes::Show(Topic topic, const QString& text) {
  notes[topic] = text;
  Update();
}

void StatusNotes::Clear(Topic topic) {
  // A topic without a note leaves the bar untouched.
  if (notes.erase(topic) != 0) Update();
}

void StatusNotes::Update() {
  QStringList lines;
  for (const auto& [topic, text] : notes) lines << text;
  if (lines.isEmpty()) {
    bar.clearMessage();
  } else {
    bar.showMessage(lines.join(QStringLiteral(" · ")));
  }
}
