// paths.cpp -- the name text, path texts, the ".png" name rule and the
// recursive PNG search.
#include "core/paths.hpp"

#include <cstdint>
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

// Reads one character of `s` at `i`: returns its code point and moves `i`
// past it, or returns -1 (leaving `i` alone) when the bytes there form no
// character: a bad lead byte, a missing continuation byte, an overlong form
// or a value beyond U+10FFFF.  A surrogate counts as a character only when
// `surrogates` says so; standard UTF-8 has none.
long read_character(std::string_view s, std::size_t& i, bool surrogates) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t len = 0;
  long cp = 0;
  long min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
    min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    return -1;
  }
  if (s.size() - i < len) return -1;
  for (std::size_t k = 1; k < len; ++k) {
    const unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF) return -1;
  if (!surrogates && cp >= 0xD800 && cp <= 0xDFFF) return -1;
  i += len;
  return cp;
}

// Appends `cp` (up to U+10FFFF, a surrogate too) in its UTF-8 form.
void append_character(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_surrogate(long cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

bool is_ascii(std::string_view s) {
  for (const unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// `text` with characters replaced: `replace(cp, out)` appends what stands
// for the character `cp` to `out` and returns true, or returns false to
// keep it.  Bytes that form no character (lone surrogates count as
// characters) are kept as they are.
template <typename Replace>
std::string replace_characters(std::string_view text, Replace replace) {
  if (is_ascii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const long cp = read_character(text, i, true);
    if (cp < 0) {
      out += text[i++];
    } else if (!replace(cp, out)) {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

// The stand-in of a byte that is no part of a valid sequence: U+DC00 + byte.
constexpr std::uint32_t kEscapeBase = 0xDC00;
constexpr long kFirstEscape = kEscapeBase + 0x80;
constexpr long kLastEscape = kEscapeBase + 0xFF;

}  // namespace

std::string name_bytes_to_text(std::string_view bytes) {
  if (is_ascii(bytes)) return std::string(bytes);
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    if (read_character(bytes, i, false) >= 0) {
      text.append(bytes.substr(start, i - start));
    } else {
      append_character(text, kEscapeBase + static_cast<unsigned char>(bytes[i]));
      ++i;
    }
  }
  return text;
}

std::string name_text_to_bytes(std::string_view text) {
  return replace_characters(text, [](long cp, std::string& out) {
    if (cp < kFirstEscape || cp > kLastEscape) return false;
    out += static_cast<char>(cp - kEscapeBase);
    return true;
  });
}

std::string name_utf16_to_text(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    append_character(text, cp);
  }
  return text;
}

std::u16string name_text_to_utf16(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long cp = read_character(text, i, true);
    if (cp < 0) {
      throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence), "no name text");
    }
    if (cp >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(cp);
    }
  }
  return units;
}

std::string name_for_display(std::string_view text) {
  return replace_characters(text, [](long cp, std::string& out) {
    if (!is_surrogate(cp)) return false;
    out += "\xEF\xBF\xBD";  // U+FFFD
    return true;
  });
}

fs::path path_from_text(std::string_view text) {
#ifdef _WIN32
  const std::u16string units = name_text_to_utf16(text);
  return fs::path(std::wstring(units.begin(), units.end()));
#else
  return fs::path(name_text_to_bytes(text));
#endif
}

std::string path_to_text(const fs::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  return name_utf16_to_text(std::u16string(wide.begin(), wide.end()));
#else
  return name_bytes_to_text(path.native());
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

std::string normalise_path(std::string_view path) {
#ifdef _WIN32
  return normalise_windows_path(path, path_to_text(fs::current_path()));
#else
  if (!path.empty() && path.front() == '/') return normalise_posix_path(path, "/");
  return normalise_posix_path(path, path_to_text(fs::current_path()));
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
  fs::directory_iterator it(path_from_text(folder), ec);
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = path_to_text(it->path().filename());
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
  return fs::is_directory(path_from_text(path), ec);
}

bool is_regular_file(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  std::error_code ec;
  return fs::is_regular_file(path_from_text(path), ec);
}

std::uint64_t file_size(const std::string& path) { return fs::file_size(path_from_text(path)); }

std::string file_name(const std::string& path) {
  return path_to_text(path_from_text(path).filename());
}

std::string parent_folder(const std::string& path) {
  return path_to_text(path_from_text(path).parent_path());
}

}  // namespace velomir
