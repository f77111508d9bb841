#pragma once
// The status bar's lines: each trouble the user should know of keeps its own line until it is
// over, so a save that works again does not hide an outage that goes on.
#include <QString>
#include <map>

class QStatusBar;

class StatusNotes final {
 public:
  // In the order they are shown.
  enum class Topic { kOutage, kPostsFile, kPostsSave, kSettingsSave, kPasswordStore };

  explicit StatusNotes(QStatusBar& bar) : bar(bar) {}

  void Show(Topic topic, const QString& text);
  void Clear(Topic topic);

 private:
  void Update();

  QStatusBar& bar;
  std::map<Topic, QString> notes;
};
