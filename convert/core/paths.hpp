// paths.hpp -- path texts and the file-system questions of the queue: the
// absolute, normalised form of a path, the ".png" name rule, the recursive
// PNG search of a folder, and small tests on files and folders.
//
// Paths cross this interface as UTF-8 std::string.  Inside, they become
// std::filesystem::path through path_from_utf8, so non-ASCII names open on
// Windows as well.  Nothing here follows or resolves symbolic links unless
// it says so.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

// UTF-8 text <-> std::filesystem::path.  On Linux the bytes pass unchanged.
std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// The absolute, normalised form of `utf8` in this platform's full-path
// form, taken against the process's current folder (see the two lexical
// forms below).  Throws std::system_error when the current folder cannot
// be read.
std::string normalise_path(std::string_view utf8);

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
