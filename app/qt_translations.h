#pragma once
// Qt's own texts (the standard buttons of message boxes, the context menus of fields) in Russian,
// like every other text of the program, whatever the user's locale.

// Call once after the QApplication exists.
void LoadQtTranslations();
