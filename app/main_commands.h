#pragma once
// The commands of the main window's buttons, menus and list: add, remove, own reply, reset, seen,
// check now, open a topic, settings and about. The window connects its widgets to them; what they
// change in the list goes through the list's model, which the rest of the window follows.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/post_list_model.h"
#include "app/post_list_view.h"
#include "app/status_notes.h"
#include "listener/checker_client.h"
#include "records/setup_file.h"

class QWidget;
class TPostIdWnd;
class TSetupWnd;

class MainCommands final : public QObject {
  Q_OBJECT

 public:
  // `window` is the parent of the dialogs; `busy` are the widgets that wait while a request of
  // the add command runs. `checkNow` ends the listener's wait between passes.
  MainCommands(QWidget& window, QList<QWidget*> busy, PostListModel& posts, PostListView& list,
               StatusNotes& notes, const SetupAccess& setupAccess, std::function<void()> checkNow);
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
  // How the settings window's last save of setup.dat went.
  void SettingsSaveFailed(const QString& message);
  void SettingsSaved();

 private:
  bool Running() const { return !stopped; }
  // The add command's questions are asked aside: the window keeps painting, the widgets of
  // `busy` wait, and an exit aborts the request. Each answer takes the command one step on.
  void AskForNewPost(CheckerQuestion question);
  // The topic's number is known, typed or resolved from its address: unless the topic is watched
  // already, the checker is asked for its title.
  void AskAboutTopic(int32_t postId);
  void TopicResolved(const TopicResolution& resolution);
  void NewPostAnswered(const std::optional<std::string>& body);
  // The add command ends, with `error` shown if given; its widgets take commands again.
  void EndAdd(const QString& error = {});
  // The dialogs are made when first opened: most runs never open them, and a tray program should
  // not carry their widgets all day.
  TPostIdWnd& AddDialog();
  TSetupWnd& SettingsWindow();
  // The selected row's post, unless it is gone.
  const WatchedPost* SelectedPost() const;
  void ChangeOwnExpected(bool reset);

  QWidget& window;
  QList<QWidget*> busy;
  PostListModel& posts;
  PostListView& list;
  StatusNotes& notes;
  const SetupAccess& setupAccess;
  std::function<void()> checkNow;
  bool stopped = false;
  CheckerClient Http{"Velmora Post"};
  // The add command between its questions: the record it makes and what it asks now.
  struct NewPost {
    SPostInfo info{};
    std::string session;
    CheckerQuestion asking = CheckerQuestion::kTitle;
  };
  std::optional<NewPost> adding;
  std::unique_ptr<TPostIdWnd> PostIdWnd;
  std::unique_ptr<TSetupWnd> SetupWnd;
};
