#pragma once
// Every picture of the program. All but the program icon are drawn here at run time; call these
// only once a QGuiApplication exists.
#include <QIcon>
#include <QList>
#include <QPixmap>

// The pictures of the buttons that carry one.
enum class Glyph {
  NewPost,       // "Новый пост..."
  DeletePost,    // "Удалить пост"
  OwnReply,      // "Был свой ответ"
  Viewed,        // "Просмотрено уже"
  Settings,      // "Настройки"
  CheckNow,      // "Проверить сейчас"
  SaveSettings,  // "Сохранить настройки"
};

// A popup's background (popup_size.h) for a change of a PostEventKind (post_event_kind.h); any
// other value gives a null pixmap.
QPixmap PopupBackground(int kind);

// The row-state picture of a watched post: 0 green (seen), 1 yellow (news not yet seen).
QIcon RowSign(int index);

// The 13 frames of the turning yellow sign that the tray shows while some post has news.
QList<QIcon> TrayAnimationFrames();

// The still magnifying glass of the tray when nothing is new.
QIcon QuietTrayIcon();

QIcon ProgramIcon();

QIcon ButtonGlyph(Glyph which);
