/*
 * Shows message boxes and opens web addresses through two replaceable functions. ShowMessage and
 * OpenAddress call whatever Message() and Opener() hold, which is the real desktop version until a
 * setter swaps it. OpenAddress escapes the address and checks its scheme before the opener sees
 * it.
 */
#include "desktop/desktop_calls.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {

QMessageBox::StandardButton RealMessage(const QString& text, const QString& caption,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons);
  // Without this Qt may take the text for rich text and render markup found in it.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// QDesktopServices takes the address through QUrl, which rewrites it (an escaped "%41" becomes
// "A"), so xdg-open gets it byte for byte; QDesktopServices only where xdg-open cannot start.
void RealOpen(const QByteArray& address) {
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromLatin1(address)})) {
    QDesktopServices::openUrl(QUrl::fromEncoded(address));
  }
}

// Escapes spaces, control characters and non-ASCII bytes; '%' passes as it is, so existing escapes
// are not doubled. The byte 0xD0 has high digit 13 and low digit 0, giving "%D0".
QByteArray EscapeForBrowser(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray escaped;
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > ' ' && byte < 0x7F) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

MessageFunction& Message() {
  // Built on first use, and returned by reference so the setter can replace it.
  static MessageFunction function = RealMessage;
  return function;
}

UrlOpener& Opener() {
  static UrlOpener opener = RealOpen;
  return opener;
}

}  // namespace

QMessageBox::StandardButton ShowMessage(const QString& text, const QString& caption,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
  return Message()(text, caption, icon, buttons);
}

void ShowError(const QString& text) {
  ShowMessage(text, QStringLiteral("Ошибка"), QMessageBox::Critical);
}

bool OpenAddress(std::string_view url) {
  const QByteArray escaped = EscapeForBrowser(url);
  const QUrl address = QUrl::fromEncoded(escaped);
  const QString scheme = address.scheme().toLower();
  // A relative address has an empty scheme, so it is refused here too.
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  Opener()(escaped);
  return true;
}

void SetMessageFunction(MessageFunction function) {
  // An empty function restores the real one.
  Message() = function ? std::move(function) : MessageFunction(RealMessage);
}

void SetUrlOpener(UrlOpener opener) {
  Opener() = opener ? std::move(opener) : UrlOpener(RealOpen);
}
