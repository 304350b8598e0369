// file_queue.hpp -- the queue of PNG paths shared by the GUI thread and the
// batch worker.
//
// The queue lock guards the entries.  Only the GUI thread changes the queue
// (append, clear), each change under the lock; the worker reads under the
// lock and copies out what it needs.  The GUI thread, the only writer, may
// read without the lock.
#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velomir {

class FileQueue {
 public:
  // GUI thread: appends one entry under the lock.
  void append(std::string path) {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(path));
  }

  // GUI thread: empties the queue under the lock.
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }

  // Worker: the entry at 1-based `position`, copied out under the lock, or
  // nothing when the queue is shorter.
  std::optional<std::string> take(std::size_t position) {
    std::lock_guard lock(mutex_);
    if (position == 0 || position > entries_.size()) return std::nullopt;
    return entries_[position - 1];
  }

  // GUI thread only: reads without the lock.
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

}  // namespace velomir
