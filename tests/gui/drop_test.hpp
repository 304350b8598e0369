// drop_test.hpp -- drops delivered by tkdnd's own XDND handlers from a
// text/uri-list selection, as a drop from a file manager is, for the GUI
// tests.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "app.hpp"

namespace velomir::test {

// `bytes` percent-encoded for a file URI: every byte but the unreserved
// characters and "/" as %XX.
inline std::string uri_escape(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (std::isalnum(c) != 0 && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// Drops `uris` (a text/uri-list) on `target` the way tkdnd delivers a drop
// from another program: a drag source owns XdndSelection, and tkdnd's XDND
// handlers run for enter, position, drop and leave.  The drag source, a
// hidden toplevel, is gone afterwards.
inline void drop_uri_list(App& app, const std::string& target, const std::string& uris) {
  tcl::Interp& t = app.tk();
  t.call({"update"});
  t.call({"toplevel", ".drag_source"});
  t.call({"wm", "withdraw", ".drag_source"});
  t.call({"update", "idletasks"});
  t.set_var("drag_payload", uris);
  t.call({"proc", "drag_payload", "offset max", "string range $::drag_payload $offset [expr {$offset + $max - 1}]"});
  t.call({"selection", "handle", "-selection", "XdndSelection", "-type", "text/uri-list", ".drag_source",
          "drag_payload"});
  t.call({"selection", "own", "-selection", "XdndSelection", ".drag_source"});
  const tcl::Obj source = t.call({"winfo", "id", ".drag_source"});
  const tcl::Obj types = tcl::Obj::list({"text/uri-list"});
  t.call({"tkdnd::xdnd::_HandleXdndEnter", target, source, types});
  const tcl::Obj x = t.call({"winfo", "rootx", target});
  const tcl::Obj y = t.call({"winfo", "rooty", target});
  EXPECT_EQ(t.call({"tkdnd::xdnd::_HandleXdndPosition", target, x, y, source}).str(), "copy");
  t.call({"tkdnd::xdnd::_HandleXdndDrop", 0});
  t.call({"tkdnd::xdnd::_HandleXdndLeave"});
  t.call({"update"});
  t.call({"destroy", ".drag_source"});
}

}  // namespace velomir::test
