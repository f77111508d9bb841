/*
 * Carries signals through a pipe into the event loop, where ordinary code may run; the handler
 * itself is limited to calls allowed in a signal.
 */
#include "app/exit_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {

int signalPipe[2] = {-1, -1};
QSocketNotifier* notifier = nullptr;  // the one reader of the pipe
std::function<void()> currentExit;

void OnSignal(int) {
  const char byte = 1;
  // A full pipe can be ignored: unread bytes already wake the reader.
  [[maybe_unused]] const ssize_t ignored = write(signalPipe[1], &byte, 1);
}

void ReadSignals() {
  char bytes[16];
  // The pipe does not block, so read fails once it is empty; several waiting signals become one
  // call.
  while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
  }
  if (currentExit) currentExit();
}

}  // namespace

void CatchExitSignals() {
  if (signalPipe[0] >= 0 || pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void RouteExitSignals(std::function<void()> onExit) {
  CatchExitSignals();
  if (signalPipe[0] < 0) return;
  // Replaced before the notifier check, so a later call changes the action and keeps the one
  // reader.
  currentExit = std::move(onExit);
  if (notifier) return;
  notifier =
      new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, ReadSignals);
}
