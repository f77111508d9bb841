#pragma once
// The watched posts, owned on the main thread: the rows the post list shows, the records the saves
// write, and the only place they change. Its operations are the user's (add, remove, mark seen,
// own replies) and the checker's (a reply count, the end of a pass); the views, the tray and the
// saves follow its signals.
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "listener/Listener_thread_unit.h"
#include "listener/post_events.h"
#include "records/setup_data.h"
#include "records/watched_posts.h"

class PostListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `setup` gives the pages the popups open; it outlives the model.
  explicit PostListModel(const SSetupData& setup, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const PostList& Posts() const { return posts; }
  // The record with this serial, or null once it has been removed.
  const WatchedPost* Find(PostSerial serial) const;
  const WatchedPost* At(int row) const;
  bool WatchesTopic(uint32_t postId) const;
  bool AnyUnviewed() const;
  // What the listener's passes ask about.
  std::vector<CheckedTopic> Topics() const;

  // The posts read at start, before anything follows the model.
  void Fill(PostList loaded);
  // Appends a record as a new post and saves. The post is made here, so serials rise along the
  // list, which finding a post by its serial relies on.
  void Add(const SPostInfo& info);
  void Remove(PostSerial serial);
  // Clears the post's news, and has the tray and the file follow: also when the post was removed
  // meanwhile, since they may still count its news.
  void MarkSeen(PostSerial serial);
  // One more reply of the user's own expected, or none (`reset`); not for a topic that is gone.
  void ChangeOwnExpected(PostSerial serial, bool reset);

  // The checker's count for a post: the change it makes is shown and saved, and its notice waits
  // for the end of the pass. The answer for a post removed meanwhile is dropped.
  void UpdatePost(PostSerial serial, int32_t newCount);
  // The end of a pass: the notices of its changes, in the order they were found.
  void ShowEvents();

 signals:
  void SaveWanted();
  void NewsChanged();  // which posts have unseen news may have changed
  void HintWanted(const std::string& url, const std::string& text, std::optional<PostSerial> post,
                  bool clickable, int picture);

 private:
  // Serials rise along the list: records are made in the order they join it.
  int RowOf(PostSerial serial) const;
  void ShowSign(int row);

  const SSetupData& setup;
  PostList posts;
  pe_list events;           // the changes of the pass under way
  QList<QIcon> ImageList3;  // the row signs: green, yellow while news are unseen
};

// The listener asks about the model's topics, and its answers and the ends of its passes reach
// the model.
void ConnectListener(PostListModel& model, CListenerThread& listener);
