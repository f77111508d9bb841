/*
 * Closes the active popup, then rejects visible modal dialogs, which lets their nested exec()
 * loops return.
 */
#include "app/close_modals.h"

#include <QApplication>
#include <QDialog>

void CloseModals() {
  if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}
