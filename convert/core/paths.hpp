// paths.hpp -- path texts and the file-system questions of the queue: the
// program's text form of file names, the absolute, normalised form of a
// path, the ".png" name rule, the recursive PNG search of a folder, and
// small tests on files and folders.
//
// Paths cross this interface as name texts (below), std::string.  Inside,
// they become std::filesystem::path through path_from_text, so that every
// name reaches its own file on Linux and on Windows.  Nothing here follows
// or resolves symbolic links unless it says so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

// ---- The text form of file names --------------------------------------
//
// A file name is a string of bytes on Linux and of UTF-16 units on Windows,
// and neither need be valid text.  The program carries every path as one
// text form, the name text: UTF-8 in which a lone surrogate (U+D800 to
// U+DFFF) may also stand, written as its own three bytes (ED A0 80 to
// ED BF BF), as Tcl writes such a character itself.  Each name has exactly
// one text, so distinct names have distinct texts, and the text converts
// back to the very name it came from.

// Linux: each valid UTF-8 sequence of `bytes` stays as it is; each byte
// that is not part of one becomes the lone surrogate U+DC00 + byte
// (U+DC80 to U+DCFF).
std::string name_bytes_to_text(std::string_view bytes);
// The inverse: each U+DC80 to U+DCFF becomes its byte again; every other
// byte stays as it is, so a text that no name gave passes unchanged.
std::string name_text_to_bytes(std::string_view text);

// Windows: a surrogate pair of `units` becomes its character, a lone
// surrogate stays itself.
std::string name_utf16_to_text(std::u16string_view units);
// The inverse: a character beyond U+FFFF becomes a surrogate pair, every
// other character (a lone surrogate too) one unit.  Throws std::system_error
// (std::errc::illegal_byte_sequence) when `text` holds bytes that form no
// character.
std::u16string name_text_to_utf16(std::string_view text);

// A name text as it is shown: each lone surrogate, which stands for no
// character, shows as U+FFFD.
std::string name_for_display(std::string_view text);

// A name text and the path it names on this platform, both ways.
// path_from_text throws as name_text_to_utf16 does on Windows.
std::filesystem::path path_from_text(std::string_view text);
std::string path_to_text(const std::filesystem::path& path);

// The absolute, normalised form of `path` in this platform's full-path
// form, taken against the process's current folder (see the two lexical
// forms below).  Throws std::system_error when the current folder cannot
// be read.
std::string normalise_path(std::string_view path);

// Linux form: a relative path is joined to `cwd` (itself absolute); "."
// components drop; ".." removes the component before it (at the root it
// stays at the root); runs of "/" become one; a trailing "/" drops, except
// for the root "/".  Purely lexical: links and letter case stay as written.
std::string normalise_posix_path(std::string_view path, std::string_view cwd);

// Windows form, as the system's full-path rules give it: "/" becomes "\";
// "C:\x" is absolute; "\x" is taken on the current drive (or share);
// "C:x" against `cwd` when `cwd` is on drive C, else against "C:\"; other
// relative paths against `cwd`.  Runs of "\" become one except the pair
// that opens a network path "\\server\share", which is the root of such a
// path; "." drops and ".." removes the component before it, never the
// root; a trailing "\" drops except in "C:\" and "\\server\share\".
// Paths that begin "\\?\" or "\\.\" are device paths and stay as given.
std::string normalise_windows_path(std::string_view path, std::string_view cwd);

// True when `name` ends in ".png" in any ASCII letter case (".PNG",
// ".Png", and the name ".png" itself).
bool has_png_extension(std::string_view name);

// The recursive PNG search of `folder`.  Hits are entries of any kind
// (files, folders, links, hidden entries) whose name has the ".png"
// extension, each as `folder` joined with the names leading to it by this
// platform's separator.  Order: the hits of `folder` itself; then a
// depth-first walk that, on visiting a folder, gives the hits of each of
// its immediate subfolders one after another in listing order before it
// goes deeper.  Within a folder, hits come in the order the file system
// lists them; nothing is sorted.  Subfolders that are symbolic links are
// not entered; a folder that cannot be listed gives no hits and nothing
// below it is searched.  Never throws for file-system errors.
std::vector<std::string> find_pngs(const std::string& folder);

// True when `path` names an existing folder (a link to one counts).
// False on any error.
bool is_directory(const std::string& path);

// True when `path` names an existing regular file (a link to one counts).
// False on any error.
bool is_regular_file(const std::string& path);

// The size in bytes of the file `path` names (through a link, of the file
// it leads to).  Throws std::system_error when it cannot be read.
std::uint64_t file_size(const std::string& path);

// The last component of `path` ("b.png" of "/a/b.png").
std::string file_name(const std::string& path);

// The folder part of `path` ("/a" of "/a/b.png", "/" of "/a").
std::string parent_folder(const std::string& path);

// `folder` and `name` joined by this platform's separator; no second
// separator when `folder` already ends in one.
std::string join_path(std::string_view folder, std::string_view name);

}  // namespace velomir
