#pragma once
// The two ways the program reaches outside its windows: message boxes and the default browser.
// Each goes through one function that tests replace to record or answer the call.
#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string_view>

using MessageFunction = std::function<QMessageBox::StandardButton(
    const QString& text, const QString& caption, QMessageBox::Icon icon,
    QMessageBox::StandardButtons buttons)>;
using UrlOpener = std::function<void(const QByteArray& address)>;

// A message box without an owner, application-modal; returns the button pressed.
QMessageBox::StandardButton ShowMessage(const QString& text, const QString& caption,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
// The "Ошибка" box with the error icon and an OK button.
void ShowError(const QString& text);

// Hands an address to the default browser. Its bytes are the forum's Windows-1251: each byte an
// address cannot hold as it is (space, control bytes, 0x80 and above) goes as %XX of that same
// byte, every other byte as it stands, an existing %XX included. Only http and https addresses
// are handed over; returns whether it was.
bool OpenAddress(std::string_view url);

// Test seams: a null function restores the real one.
void SetMessageFunction(MessageFunction function);
void SetUrlOpener(UrlOpener opener);
