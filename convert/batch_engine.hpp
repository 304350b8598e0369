// batch_engine.hpp -- the batch conversion: one worker's walk over the queue,
// converting each file, without the toolkit.
//
// The engine knows nothing of windows or Tcl.  What it needs from the
// program (the options, read at the points of a file's conversion where a
// change by the user is meant to take effect) and what it tells (a row's
// state, the progress, the closing summary) go through a BatchHost.  The
// program's host answers each read on the GUI thread and hands each telling
// to it in the order told; a test's host answers at once.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "file_queue.hpp"

namespace velomir {

// Thrown by a host's read once the host has gone (the main window closed):
// the batch ends at once, without a summary.
class HostGone : public std::runtime_error {
 public:
  HostGone() : std::runtime_error("the batch's host is gone") {}
};

// What a batch asks and tells.  Every member is called on the batch's own
// (worker) thread.  A read that throws anything but HostGone fails the file
// being converted, and the batch goes on.
class BatchHost {
 public:
  virtual ~BatchHost() = default;

  // ---- Reads, in the order a file makes them --------------------------
  // The output folder: read at the start of each file, and once more when
  // it is not empty; empty means beside the source.
  virtual std::string output_dir() = 0;
  // Read after the file's picture has been decoded.
  virtual bool lossless() = 0;
  // Read after `lossless`, in lossy mode only.  A real number counts with
  // its fraction cut off.
  virtual double quality() = 0;
  // Read last, after `lossless` (and `quality`).
  virtual bool keep_metadata() = 0;

  // ---- Tellings, each handed on in the order made ---------------------
  virtual void set_item(const std::string& src, const std::string& state) = 0;
  virtual void progress(std::int64_t idx, std::int64_t ok, std::int64_t failed) = 0;
  virtual void finish(const std::string& msg) = 0;

  // Called right after each picture has been decoded, before the options
  // are read (the tests hold the worker here).  Does nothing by default.
  virtual void decoded(const std::string& src);
};

// The body of a batch's worker.  Takes the queue's entries by position from
// the first until the position passes the end of the queue, as it stands at
// each step; converts each, telling its row "İşleniyor…" and then its result
// or "Hata", and the progress after each; then tells the summary.  A failing
// file fails alone.  Ends without a summary when the host has gone
// (HostGone).  Throws only what escapes outside any single file (memory
// running out while copying an entry).
void convert_all(FileQueue& files, BatchHost& host);

}  // namespace velomir
