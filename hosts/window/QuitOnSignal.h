// QuitOnSignal: SIGTERM, SIGINT and SIGHUP turned into a request to quit, on a thread of its own.
#pragma once

#include <functional>
#include <thread>

namespace zorabel {

class QuitOnSignal {
 public:
  // Blocks the signals in the calling thread (and so in every thread it starts from now on)
  // and calls `quit` on a thread of its own when one comes. Make it before any other thread.
  explicit QuitOnSignal(std::function<void()> quit);
  // Stops watching. The signals stay blocked: one that comes as the program ends leaves its
  // exit status as it is.
  ~QuitOnSignal();
  QuitOnSignal(const QuitOnSignal&) = delete;
  QuitOnSignal& operator=(const QuitOnSignal&) = delete;

 private:
  void watch();

  std::function<void()> quit_;
  int signals_ = -1;
  int stop_ = -1;
  std::thread watcher_;
};

}  // namespace zorabel
