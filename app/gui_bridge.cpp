// gui_bridge.cpp -- postings and questions from the worker to the GUI thread.
#include "gui_bridge.hpp"

#include <cstdio>
#include <exception>

namespace velomir {

struct GuiBridge::Task {
  std::shared_ptr<GuiBridge> bridge;
  std::function<void()> fn;
  bool is_question = false;
  // For questions, guarded by bridge->mutex_.
  bool done = false;
  std::exception_ptr error;
};

namespace {
// Tcl frees the event with ckfree once its proc returns 1.
struct BridgeEvent {
  Tcl_Event header;
  void* task;
};
}  // namespace

std::shared_ptr<GuiBridge> GuiBridge::create() {
  std::shared_ptr<GuiBridge> b(new GuiBridge());
  b->gui_thread_ = Tcl_GetCurrentThread();
  return b;
}

void GuiBridge::queue(Task* task) {
  auto* ev = static_cast<BridgeEvent*>(static_cast<void*>(ckalloc(sizeof(BridgeEvent))));
  ev->header.proc = &GuiBridge::event_proc;
  ev->header.nextPtr = nullptr;
  ev->task = task;
  Tcl_ThreadQueueEvent(gui_thread_, &ev->header, TCL_QUEUE_TAIL);
  Tcl_ThreadAlert(gui_thread_);
}

void GuiBridge::post(std::function<void()> fn) {
  if (closed()) return;
  queue(new Task{shared_from_this(), std::move(fn), false, false, nullptr});
}

void GuiBridge::ask(const std::function<void()>& fn) {
  auto* task = new Task{shared_from_this(), fn, true, false, nullptr};
  std::unique_lock lock(mutex_);
  if (closed_) {
    delete task;
    throw BridgeClosed();
  }
  lock.unlock();
  queue(task);
  lock.lock();
  answered_.wait(lock, [&] { return task->done || closed_; });
  if (!task->done) {
    // The GUI thread is gone; the task stays queued and is never run, so it
    // is left behind rather than freed under a queue that may still hold it.
    throw BridgeClosed();
  }
  std::exception_ptr error = task->error;
  lock.unlock();
  delete task;
  if (error) std::rethrow_exception(error);
}

void GuiBridge::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  answered_.notify_all();
}

bool GuiBridge::closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

int GuiBridge::event_proc(Tcl_Event* ev, int flags) {
  // Postings wait for a full turn of the event loop, not for `update idletasks`.
  if (!(flags & (TCL_WINDOW_EVENTS | TCL_TIMER_EVENTS))) return 0;
  auto* task = static_cast<Task*>(reinterpret_cast<BridgeEvent*>(ev)->task);
  GuiBridge& bridge = *task->bridge;
  if (!task->is_question) {
    if (bridge.closed()) {
      delete task;
    } else {
      Tcl_CreateTimerHandler(0, &GuiBridge::timer_proc, task);
    }
    return 1;
  }
  std::exception_ptr error;
  if (!bridge.closed()) {
    try {
      task->fn();
    } catch (...) {
      error = std::current_exception();
    }
  }
  std::lock_guard lock(bridge.mutex_);
  task->error = error;
  task->done = true;
  bridge.answered_.notify_all();
  return 1;
}

void GuiBridge::timer_proc(ClientData cd) {
  std::unique_ptr<Task> task(static_cast<Task*>(cd));
  if (task->bridge->closed()) return;
  try {
    task->fn();
  } catch (const std::exception& e) {
    // Like any handler: the error ends this operation only.
    std::fprintf(stderr, "velomir: error in a posted operation: %s\n", e.what());
  } catch (...) {
    // Nothing may unwind into Tcl's C frames.
    std::fprintf(stderr, "velomir: error in a posted operation\n");
  }
}

}  // namespace velomir
