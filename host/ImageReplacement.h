// Bitmaps replaced by character id without the host's event handlers: one bitmap
// (ReplaceImage) or those a list file names (ReplaceImage2). The hooks below take the image
// slot of the processor's replacement walk.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "movie/CString.h"

// ReplaceImage's request; the context of ReplaceOneImageHook.
struct ImageReplacement {
  CString image;
  uint16_t id = 0;
  int32_t noscale = 0;
};

// ReplaceImage2's list; the context of ReplaceListedImagesHook. Only the first line of an
// id counts, so each id keeps that line's path, or none when the line had only the id.
struct ImageList {
  int32_t noscale = 0;
  std::map<uint16_t, std::optional<std::string>> entries;
};

// A list file longer than this is refused rather than read without end (a device).
inline constexpr uint64_t kMaxImageListBytes = uint64_t{16} << 20;

// Reads a list file: lines end at CR or LF; of each line the first 4096 characters count,
// cut into tokens at commas, semicolons, blanks and tabs (a run of them is one cut). A
// line's first token is its id (a decimal number, optionally signed, read up to the first
// other character; its low 16 bits), the second its image path; lines without a token are
// skipped. Throws swf::Error 8 ("Invalid file.") when the file cannot be opened or read,
// or is longer than kMaxImageListBytes.
ImageList ReadImageList(const char* path);

// Replace bitmap `id` (compared as 16-bit values) with the request's image and no-scale
// value: 1 then, else 0.
int32_t ReplaceOneImageHook(uint16_t id, CString& image, CString& mask, int32_t* quality,
                            int32_t* noscale, void* context);
// The same with the list's entry for `id`: 0 when there is none, or it has no path.
int32_t ReplaceListedImagesHook(uint16_t id, CString& image, CString& mask, int32_t* quality,
                                int32_t* noscale, void* context);
