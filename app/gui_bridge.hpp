// gui_bridge.hpp -- how the batch worker reaches the GUI thread.
//
// The rule where the two threads meet: the toolkit and every Tcl variable
// belong to the GUI thread.  The worker never calls Tcl itself; it either
// posts an operation, which the GUI thread schedules as a zero-delay timer
// (what `after 0` does) so that postings run in the order made, or asks for
// a value and waits until the GUI thread has answered.  Both travel as Tcl
// events queued to the GUI thread with Tcl_ThreadQueueEvent.
#pragma once

#include <tcl.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace velomir {

// Thrown to the worker by ask() once the GUI thread has closed the bridge.
class BridgeClosed : public std::runtime_error {
 public:
  BridgeClosed() : std::runtime_error("the main window is gone") {}
};

class GuiBridge : public std::enable_shared_from_this<GuiBridge> {
 public:
  // Made on the GUI thread, which it then serves.
  static std::shared_ptr<GuiBridge> create();

  // Any thread: runs `fn` on the GUI thread from a zero-delay timer, after
  // every operation posted before it.
  void post(std::function<void()> fn);

  // Worker thread: runs `fn` on the GUI thread and waits for it to finish.
  // Rethrows what `fn` threw; throws BridgeClosed when the GUI thread is gone.
  void ask(const std::function<void()>& fn);

  // GUI thread: no more postings run and every waiting ask() is released.
  void close();
  bool closed() const;

 private:
  GuiBridge() = default;
  struct Task;
  static int event_proc(Tcl_Event* ev, int flags);
  static void timer_proc(ClientData cd);
  void queue(Task* task);

  Tcl_ThreadId gui_thread_{};
  mutable std::mutex mutex_;
  std::condition_variable answered_;
  bool closed_ = false;
};

}  // namespace velomir
