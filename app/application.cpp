/*
 * Wraps Qt's event delivery so that an exception from a handler becomes a line on stderr and a
 * call to the failure handler.
 */
#include "app/application.h"

#include <cstdio>
#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void TApplication::SetFailureHandler(std::function<void(const QString& what)> handler) {
  failureHandler = std::move(handler);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    Fail(QString::fromLocal8Bit(error.what()));
  } catch (...) {
    Fail(QStringLiteral("Неизвестная ошибка"));
  }
  return false;
}

void TApplication::Fail(const QString& what) {
  // Set before the handler runs, so Failed() is already true inside it.
  failed = true;
  std::fprintf(stderr, "temoscope: %s\n", what.toLocal8Bit().constData());
  if (failureHandler) failureHandler(what);
}
