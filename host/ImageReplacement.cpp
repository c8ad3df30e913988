/*
 * Parses a list file of ids and image paths into an ImageList, and supplies two image hooks that
 * read an ImageReplacement or an ImageList from the context. ReadImageList collects characters
 * into a line buffer and hands each finished line to AddLine, which cuts it into tokens and stores
 * the id's path. The hooks only look the id up and fill the image and noscale slots, leaving the
 * mask and quality as they were.
 */
#include "host/ImageReplacement.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "swf/Errors.h"

namespace {

constexpr size_t kMaxLineChars = 4096;
constexpr std::string_view kDelimiters = ",; \t";

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// Like the C library's atoi, but wrapping instead of overflowing: only the low 16 bits
// are kept.
uint16_t IdOf(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  uint16_t value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    // The product wraps at each step, so the result is the number modulo 65536: "70000" gives
    // 4464, "-1" gives 65535, and a token without digits, such as "abc", gives 0.
    value = static_cast<uint16_t>(value * 10 + (token[i] - '0'));
  }
  return static_cast<uint16_t>(negative ? -value : value);
}

void AddLine(std::string_view line, ImageList& list) {
  std::vector<std::string_view> tokens;
  size_t at = 0;
  // At most two tokens are taken, so anything after the path is ignored; for the last token
  // find_first_of returns npos, which min turns into the line's end.
  while (tokens.size() < 2) {
    at = line.find_first_not_of(kDelimiters, at);
    if (at == std::string_view::npos) break;
    const size_t end = std::min(line.find_first_of(kDelimiters, at), line.size());
    tokens.push_back(line.substr(at, end - at));
    at = end;
  }
  if (tokens.empty()) return;
  std::optional<std::string> path;
  if (tokens.size() > 1) path = std::string(tokens[1]);
  // try_emplace leaves an existing entry alone, which is what keeps an id's first line.
  list.entries.try_emplace(IdOf(tokens[0]), std::move(path));
}

}  // namespace

ImageList ReadImageList(const char* path) {
  const std::string name = path ? path : "";
  std::unique_ptr<FILE, FileCloser> file(std::fopen(name.c_str(), "r"));
  if (!file) {
    swf::Raise(swf::kErrInvalidFile,
               swf::Detail("list file %s: cannot open the file: %s", name.c_str(),
                           std::strerror(errno)));
  }
  ImageList list;
  std::string line;
  uint64_t read = 0;
  for (int c; (c = std::fgetc(file.get())) != EOF;) {
    // Every byte counts toward the limit, line ends included, even those dropped from an over-long
    // line.
    if (++read > kMaxImageListBytes) {
      swf::Raise(swf::kErrInvalidFile,
                 swf::Detail("list file %s: longer than %llu bytes", name.c_str(),
                             static_cast<unsigned long long>(kMaxImageListBytes)));
    }
    // CR LF ends a line and then an empty one, which AddLine skips.
    if (c == '\r' || c == '\n') {
      AddLine(line, list);
      line.clear();
    } else if (line.size() < kMaxLineChars) {
      line.push_back(static_cast<char>(c));
    }
  }
  if (std::ferror(file.get())) {
    swf::Raise(swf::kErrInvalidFile, swf::Detail("list file %s: cannot read the file: %s",
                                                 name.c_str(), std::strerror(errno)));
  }
  // The last line need not end with CR or LF.
  AddLine(line, list);
  return list;
}

int32_t ReplaceOneImageHook(uint16_t id, CString& image, CString&, int32_t*, int32_t* noscale,
                            void* context) {
  const auto* request = static_cast<const ImageReplacement*>(context);
  if (!request || id != request->id) return 0;
  image = request->image;
  *noscale = request->noscale;
  return 1;
}

int32_t ReplaceListedImagesHook(uint16_t id, CString& image, CString&, int32_t*,
                                int32_t* noscale, void* context) {
  const auto* list = static_cast<const ImageList*>(context);
  if (!list) return 0;
  const auto entry = list->entries.find(id);
  // A listed id without a path leaves the bitmap as it is; the list's noscale applies to every
  // entry.
  if (entry == list->entries.end() || !entry->second) return 0;
  image = entry->second->c_str();
  *noscale = list->noscale;
  return 1;
}
