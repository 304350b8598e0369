// paths.cpp -- path texts, the ".png" name rule and the recursive PNG search.
#include "core/paths.hpp"

#include <string>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace velomir {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

bool ends_with_separator(std::string_view path) {
  if (path.empty()) return false;
#ifdef _WIN32
  return path.back() == '\\' || path.back() == '/';
#else
  return path.back() == '/';
#endif
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Appends the components of `text` (split at `sep`) to `parts`, dropping
// empty and "." components and letting ".." remove the last part.
void push_components(std::string_view text, char sep, std::vector<std::string>& parts) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
}

std::string joined(std::string root, const std::vector<std::string>& parts, char sep) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) root += sep;
    root += parts[i];
  }
  return root;
}

// A Windows path split into its root and the components below it.  `root`
// is "X:\" or "\\server\share"; `share_open` says that a share root is
// followed by a separator in the result even when no component follows.
struct WindowsPath {
  std::string root;
  bool unc = false;
  bool share_open = false;
  std::vector<std::string> parts;
};

// Splits the network path `p` ("\\server\share\rest", backslashes only)
// into `out.root` and returns the rest after the share.
std::string_view split_unc(std::string_view p, WindowsPath& out) {
  std::size_t server_end = p.find('\\', 2);
  if (server_end == std::string_view::npos) server_end = p.size();
  std::size_t share_end = p.find('\\', server_end + 1);
  if (share_end == std::string_view::npos) share_end = p.size();
  if (server_end == p.size()) share_end = p.size();
  out.root = std::string(p.substr(0, share_end));
  out.unc = true;
  return p.substr(share_end);
}

// Splits an absolute Windows path (the current folder) into root and parts.
WindowsPath split_absolute_windows(std::string_view p) {
  WindowsPath out;
  std::string_view rest = p;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    rest = split_unc(p, out);
  } else if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') {
    out.root = std::string(p.substr(0, 2)) + "\\";
    rest = p.substr(2);
  }
  push_components(rest, '\\', out.parts);
  out.share_open = true;
  return out;
}

std::string backslashed(std::string_view path) {
  std::string p(path);
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  return p;
}

}  // namespace

fs::path path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
#else
  return fs::path(std::string(utf8));
#endif
}

std::string path_to_utf8(const fs::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
#else
  return path.native();
#endif
}

std::string normalise_posix_path(std::string_view path, std::string_view cwd) {
  std::vector<std::string> parts;
  if (path.empty() || path.front() != '/') push_components(cwd, '/', parts);
  push_components(path, '/', parts);
  return joined("/", parts, '/');
}

std::string normalise_windows_path(std::string_view path, std::string_view cwd) {
  const std::string p = backslashed(path);
  if (p.starts_with("\\\\?\\") || p.starts_with("\\\\.\\")) return p;
  const std::string base_text = backslashed(cwd);
  WindowsPath out;
  std::string_view rest = p;
  if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    rest = split_unc(p, out);
    out.share_open = !rest.empty();
  } else if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ':') {
    const bool same_drive = base_text.size() >= 2 && base_text[1] == ':' &&
                            ascii_lower(base_text[0]) == ascii_lower(p[0]);
    const bool drive_relative = p.size() < 3 || p[2] != '\\';
    if (drive_relative && same_drive) {
      out = split_absolute_windows(base_text);
    } else {
      out.root = p.substr(0, 2) + "\\";
    }
    rest = std::string_view(p).substr(2);
  } else {
    out = split_absolute_windows(base_text);
    if (!p.empty() && p[0] == '\\') out.parts.clear();  // rooted: "\x"
  }
  push_components(rest, '\\', out.parts);
  if (out.unc) {
    if (out.parts.empty()) return out.share_open ? out.root + "\\" : out.root;
    return joined(out.root + "\\", out.parts, '\\');
  }
  return joined(out.root, out.parts, '\\');
}

std::string normalise_path(std::string_view utf8) {
#ifdef _WIN32
  return normalise_windows_path(utf8, path_to_utf8(fs::current_path()));
#else
  if (!utf8.empty() && utf8.front() == '/') return normalise_posix_path(utf8, "/");
  return normalise_posix_path(utf8, path_to_utf8(fs::current_path()));
#endif
}

bool has_png_extension(std::string_view name) {
  static constexpr std::string_view kExtension = ".png";
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  for (std::size_t i = 0; i < kExtension.size(); ++i) {
    if (ascii_lower(tail[i]) != kExtension[i]) return false;
  }
  return true;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!ends_with_separator(folder)) path += kSeparator;
  path += name;
  return path;
}

namespace {

// What one listing of a folder gives the search: the paths of its hits and
// of its subfolders (not links), both in listing order.
struct FolderListing {
  std::vector<std::string> hits;
  std::vector<std::string> subfolders;
};

// Lists `folder` once.  A folder that cannot be listed, or whose listing
// breaks off, gives nothing at all.
FolderListing list_folder(const std::string& folder) {
  FolderListing listing;
  std::error_code ec;
  fs::directory_iterator it(path_from_utf8(folder), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_to_utf8(it->path().filename());
    const std::string path = join_path(folder, name);
    if (has_png_extension(name)) listing.hits.push_back(path);
    std::error_code type_ec;
    const fs::file_status status = it->symlink_status(type_ec);
    if (!type_ec && status.type() == fs::file_type::directory) {
      listing.subfolders.push_back(path);
    }
  }
  if (ec) return {};
  return listing;
}

void append(std::vector<std::string>& to, std::vector<std::string>& from) {
  for (std::string& s : from) to.push_back(std::move(s));
}

}  // namespace

std::vector<std::string> find_pngs(const std::string& folder) {
  std::vector<std::string> found;
  FolderListing top = list_folder(folder);
  append(found, top.hits);
  // Folders still to visit, the next one last; each is kept as the list of
  // its own subfolders, read when its parent was visited.
  std::vector<std::vector<std::string>> to_visit;
  to_visit.push_back(std::move(top.subfolders));
  while (!to_visit.empty()) {
    const std::vector<std::string> subfolders = std::move(to_visit.back());
    to_visit.pop_back();
    std::vector<std::vector<std::string>> children;
    for (const std::string& sub : subfolders) {
      FolderListing listing = list_folder(sub);
      append(found, listing.hits);
      children.push_back(std::move(listing.subfolders));
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      to_visit.push_back(std::move(*it));
    }
  }
  return found;
}

// The system sees a path only up to its first NUL: such a text names no
// file at all, never the file its first part names.
bool is_directory(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  std::error_code ec;
  return fs::is_directory(path_from_utf8(path), ec);
}

bool is_regular_file(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  std::error_code ec;
  return fs::is_regular_file(path_from_utf8(path), ec);
}

std::uint64_t file_size(const std::string& path) { return fs::file_size(path_from_utf8(path)); }

std::string file_name(const std::string& path) {
  return path_to_utf8(path_from_utf8(path).filename());
}

std::string parent_folder(const std::string& path) {
  return path_to_utf8(path_from_utf8(path).parent_path());
}

}  // namespace velomir
