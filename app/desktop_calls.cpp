/*
 * Shows message boxes and opens web addresses through two replaceable functions. ShowMessage and
 * OpenAddress call whatever Message() and Opener() hold at that moment, and the setters swap it.
 */
#include "app/desktop_calls.h"

#include <QDesktopServices>

namespace {

QMessageBox::StandardButton RealMessage(const QString& text, const QString& caption,
                                        QMessageBox::Icon icon,
                                        QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, caption, text, buttons);
  // Markup in the text is shown literally instead of being rendered.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

void RealOpen(const QUrl& url) {
  QDesktopServices::openUrl(url);
}

// Returns a reference so that the setter can assign to it; the static inside is made on first use,
// whatever the order of initialisation.
MessageFunction& Message() {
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
  const QUrl address =
      QUrl::fromEncoded(QByteArray(url.data(), static_cast<qsizetype>(url.size())));
  const QString scheme = address.scheme().toLower();
  if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    return false;
  }
  Opener()(address);
  return true;
}

void SetMessageFunction(MessageFunction function) {
  // An empty function brings the real one back, because calling an empty std::function throws.
  Message() = function ? std::move(function) : MessageFunction(RealMessage);
}

void SetUrlOpener(UrlOpener opener) {
  Opener() = opener ? std::move(opener) : UrlOpener(RealOpen);
}
