#pragma once
// An exit never runs inside another modal loop: it first ends each one that is open.

// Ends the open popup menu and every open modal dialog and question, each as if cancelled.
void CloseModals();
