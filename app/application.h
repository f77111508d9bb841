#pragma once
// The application object. An exception that escapes a handler must not cross the event loop
// (that ends in std::terminate with the posts unsaved): it is handed to the failure handler.
#include <QApplication>
#include <functional>

class TApplication final : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  // Called on the main thread with the exception's text; without a handler the text is only
  // printed.
  void SetFailureHandler(std::function<void(const QString& what)> handler);
  bool Failed() const { return failed; }

  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void Fail(const QString& what);

  std::function<void(const QString& what)> failureHandler;
  bool failed = false;
};
