#pragma once
// The main window: the post list, the command buttons, the tray icon, and the owner of the
// watched posts, the settings and the listener.
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>
#include <memory>

#include "listener/http_client.h"
#include "listener/listener_host.h"
#include "settings/setup_file.h"

class CListenerThread;
class QMenu;
class QTreeWidgetItem;
class TPostIdWnd;
class TSetupWnd;
namespace Ui {
class TmainWnd;
}

class TmainWnd final : public QMainWindow, public ListenerHost {
  Q_OBJECT

 public:
  explicit TmainWnd(PasswordStore& passwords, QWidget* parent = nullptr);
  ~TmainWnd() override;

  // False when the settings could not be written at start-up; the program then ends.
  bool Started() const { return started; }

  // "Выход": stop the listener, save the posts, end the program. Safe to call twice.
  void N1Click();
  bool TrayAnimating() const { return trayIcons == &ImageList1; }
  int TrayFrame() const { return trayFrame; }

  // ListenerHost
  WatchState& Watch() override { return watch; }
  void RefreshRow(WatchedPost& post) override;
  void ShowUnviewed(WatchedPost& post) override;
  void UpdateTrayIcon() override;
  void SavePosts() override;
  void ShowHint(const std::string& url, const std::string& text, std::optional<uint32_t> postId,
                bool clickable, int picture) override;
  void ShowCountdownText(const std::string& text) override;
  void PauseBetweenHints() override;

 protected:
  void closeEvent(QCloseEvent* event) override;  // the close query
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool FormCreate();
  void FormClose();
  void MakeColumns();
  void MakeTrayIcon();
  void ConnectCommands();
  void AnimateTray();
  void TrayIcon2MouseUp();
  void AddPostRow(WatchedPost& post);
  QTreeWidgetItem* MakePostRow(WatchedPost& post);
  void SetRowPicture(WatchedPost& post, int picture);
  WatchedPost* SelectedPost();
  void PostViewed(uint32_t postId);

  // Commands of the buttons and menus.
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn3Click();
  void BitBtn4Click();
  void BitBtn5Click();
  void Button1Click();
  void BitBtn6Click();
  void ListView1DblClick();
  void N2Click();
  void ChangeOwnExpected(bool reset);

  std::unique_ptr<Ui::TmainWnd> ui;
  WatchState watch;
  PasswordStore& passwords;
  SetupAccess setupAccess{watch.Setup, watch.PostsLock, passwords};
  HttpClient Http{"Velmora Post"};
  CListenerThread* Listener = nullptr;
  std::unique_ptr<TPostIdWnd> PostIdWnd;
  std::unique_ptr<TSetupWnd> SetupWnd;
  bool started = false;
  bool ExitChosen = false;
  bool closed = false;
  bool pausing = false;  // between two popups of a pass, inside the listener's hand-over
  bool exitAfterPause = false;

  QSystemTrayIcon* TrayIcon2 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QList<QIcon> ImageList1;  // the turning sign: some post has news
  QList<QIcon> ImageList2;  // the magnifying glass: all quiet
  QList<QIcon> ImageList3;  // the row signs: green, yellow while news are unseen
  const QList<QIcon>* trayIcons = &ImageList2;
  int trayFrame = 0;
  QTimer trayTimer;
};
