// The Windows font lookup: the system's font table in the registry, the message font of the
// non-client metrics and the shell's fonts folder.
#include "fonts/FontLookup.h"

#include <windows.h>

#include <shlobj.h>

#include <cstring>

namespace fonts {
namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithFolded(a, b);
}

std::string Uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

// The shell's fonts folder, ending in a backslash; empty when the shell cannot tell.
std::string FontsFolder() {
  LPITEMIDLIST items = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_FONTS, &items)) || !items) return {};
  char path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDListA(items, path);
  IMalloc* allocator = nullptr;
  if (SUCCEEDED(SHGetMalloc(&allocator)) && allocator) {
    allocator->Free(items);
    allocator->Release();
  } else {
    CoTaskMemFree(items);
  }
  if (!found) return {};
  std::string folder(path);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

std::optional<FontFileMatch> FindFontFile(std::string_view face, bool bold, bool italic) {
  const bool nt = (GetVersion() & 0x80000000u) == 0;
  const char* keyName = nt ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                           : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD count = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                       nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return std::nullopt;
  }
  std::optional<FontFileMatch> last;
  bool exact = false;
  bool plainExists = false;
  std::optional<FontFileMatch> plain;
  for (DWORD i = 0; i < count && !exact; ++i) {
    char name[260] = {};
    BYTE data[260] = {};
    DWORD nameLength = 259;
    DWORD dataLength = 259;
    DWORD type = 0;
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    const std::string_view valueName(name, nameLength);
    if (!StartsWithFolded(valueName, face)) continue;
    const char* text = reinterpret_cast<const char*>(data);
    FontFileMatch match{std::string(valueName), std::string(text, strnlen(text, dataLength))};
    const std::string upper = Uppercase(valueName);
    const bool hasBold = upper.find("BOLD") != std::string::npos;
    const bool hasItalic = upper.find("ITALIC") != std::string::npos;
    exact = hasBold == bold && hasItalic == italic;
    if (!hasBold && !hasItalic && !exact) {
      plainExists = true;
      plain = match;
    }
    last = std::move(match);
  }
  RegCloseKey(key);
  if (!exact && !plainExists) return std::nullopt;
  // Without an exact match the plain variant's file serves: its style can be synthesised.
  FontFileMatch result = exact ? *last : *plain;
  // A value may hold a full path; a plain file name lives in the fonts folder.
  if (result.file.find(':') == std::string::npos && result.file.rfind("\\\\", 0) != 0) {
    const std::string folder = FontsFolder();
    if (folder.empty()) return std::nullopt;
    result.file = folder + result.file;
  }
  return result;
}

std::string SystemFaceName() {
  NONCLIENTMETRICSA metrics;
  std::memset(&metrics, 0, sizeof metrics);
  // The size of the structure before Vista added a field, which every version accepts.
  metrics.cbSize = 340;
  if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, 340, &metrics, 0)) return {};
  return metrics.lfMessageFont.lfFaceName;
}

bool IsSystemFaceName(std::string_view face) {
  return face.empty() || EqualsFolded(face, "system");
}

bool IsFontFilePath(std::string_view name) { return name.find(':') != std::string_view::npos; }

}  // namespace fonts
