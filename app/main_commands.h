#pragma once
// The commands of the main window's buttons, menus and list: add, remove, own reply, reset, seen,
// check now, open a topic, settings and about. The window connects its widgets to them; what a
// command changes beyond the list and the records it tells by its signals.
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/post_list_view.h"
#include "app/status_notes.h"
#include "listener/http_client.h"
#include "listener/watch_state.h"
#include "records/setup_file.h"

class QWidget;
class TPostIdWnd;
class TSetupWnd;

class MainCommands final : public QObject {
  Q_OBJECT

 public:
  // `window` is the parent of the dialogs; `busy` are the widgets that wait while a request of
  // the add command runs.
  MainCommands(QWidget& window, QList<QWidget*> busy, WatchState& watch, PostListView& list,
               StatusNotes& notes, const SetupAccess& setupAccess,
               std::function<void()> wakeListener);
  ~MainCommands() override;

  // The exit has begun: a request in flight ends, and after each dialog, message and request
  // nothing is added, removed or shown.
  void Stop();
  // Writes setup.dat again if an earlier save failed; true when the file holds the values.
  bool SaveSettingsAgain();

  void BitBtn1Click();  // add
  void BitBtn2Click();  // remove
  void BitBtn3Click();  // settings
  void BitBtn4Click();  // check now
  void BitBtn5Click();  // one more own reply expected
  void Button1Click();  // no own reply expected
  void BitBtn6Click();  // seen
  void ListView1DblClick();
  void N2Click();  // about
  // A popup of the post was clicked.
  void PostViewed(PostSerial serial);

 signals:
  void SaveWanted();
  void NewsChanged();  // which posts have unseen news may have changed
  // How the settings window's last save of setup.dat went.
  void SettingsSaveFailed(const QString& message);
  void SettingsSaved();

 private:
  bool Running() const { return !stopped; }
  // Runs a request of the add command off the window's thread; the window keeps painting and an
  // exit request aborts it.
  std::string GetAside(const std::string& url);
  // The dialogs are made when first opened: most runs never open them, and a tray program should
  // not carry their widgets all day.
  TPostIdWnd& AddDialog();
  TSetupWnd& SettingsWindow();
  WatchedPost* SelectedPost();
  void ChangeOwnExpected(bool reset);
  // Clears the post's news (null: a post removed meanwhile), and shows and saves that.
  void MarkSeen(WatchedPost* post);

  QWidget& window;
  QList<QWidget*> busy;
  WatchState& watch;
  PostListView& list;
  StatusNotes& notes;
  const SetupAccess& setupAccess;
  std::function<void()> wakeListener;
  std::atomic<bool> stopped{false};  // read by a request of the add command
  HttpClient Http{"Velmora Post"};
  std::unique_ptr<TPostIdWnd> PostIdWnd;
  std::unique_ptr<TSetupWnd> SetupWnd;
};
