/*
 * Loads JPEG, PNG, GIF and BMP pictures, from a path or from bytes in memory, into blocks owned by
 * a TagImage, and fills an ImageRecord with their size and data. A path is read whole by
 * ReadImageFile and handed by FromFile to the matching loader. Each loader checks the picture's
 * size against ImageLimits through SizeProblem, allocates through the tag with TryAllocate, and
 * returns an ImageLoad holding either a format or a reason. JPEG and PNG go through libjpeg and
 * libpng, whose errors longjmp back into the decoding function; GIF and BMP use the project's own
 * decoders. Output is either pixels with the alpha byte before red, green and blue, premultiplied
 * where alpha is kept, or a 256-entry colour table followed by rows of indices padded to a
 * multiple of 4 bytes.
 */
#include "swf/ImageImport.h"

#include <cstdio>  // before jpeglib.h, which needs FILE
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <string_view>
#include <variant>
#include <vector>

#include "movie/ByteReader.h"
#include "swf/BmpDecoder.h"
#include "swf/Errors.h"
#include "swf/GifDecoder.h"

namespace swf {
namespace {

// The graphic control extension: its first sub-block holds 4 bytes, the flags first (bit 0:
// a transparent index is given) and the transparent index last.
constexpr uint8_t kGraphicControlLabel = 0xF9;
// LoadGifData takes the transparent index only when the first sub-block has exactly this many
// bytes; any other size leaves the picture opaque.
constexpr size_t kGraphicControlSize = 4;
constexpr uint8_t kGraphicControlTransparent = 0b0000'0001;
constexpr size_t kGraphicControlIndex = 3;

// Colour-mapped output always carries a full table of this many entries, whatever the source map's
// size; entries past the map stay zero.
constexpr int kTableColors = 256;

// A progressive JPEG may hold any number of scans, each a pass over the whole picture;
// real files have a dozen or so.
constexpr int kMaxJpegScans = 1000;

// A unique_ptr calls its deleter only for a non-null pointer, so fclose is never given null.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The whole file, or a reason.
std::variant<std::vector<uint8_t>, std::string> ReadImageFile(const char* path,
                                                              const ImageLimits& limits) {
  // A null path is passed as an empty name rather than null, so it fails like any other file that
  // cannot be opened.
  std::unique_ptr<FILE, FileCloser> file(std::fopen(path ? path : "", "rb"));
  if (!file) return std::string("cannot open the file: ") + std::strerror(errno);
  // The size comes from seeking to the end and asking ftell; the same check also rewinds for the
  // read below.
  if (std::fseek(file.get(), 0, SEEK_END) != 0) {
    return std::string("cannot read the file: ") + std::strerror(errno);
  }
  // ftell reports failure as a negative value, which must not reach the unsigned comparison and
  // the resize below.
  const long size = std::ftell(file.get());
  if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) {
    return std::string("cannot read the file: ") + std::strerror(errno);
  }
  // Checked before any buffer is allocated: with maxFileBytes 1000000, a 2000000-byte file is
  // refused with both numbers in the message and nothing allocated.
  if (uint64_t(size) > limits.maxFileBytes) {
    return Detail("the file's %ld bytes exceed the limit of %llu", size,
                  static_cast<unsigned long long>(limits.maxFileBytes));
  }
  std::vector<uint8_t> bytes;
  // A failed resize throws std::bad_alloc; it becomes a reason, so the callers only ever see a
  // message and not an exception.
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::string("out of memory");
  }
  // Any count short of the full size counts as a failure, so a loader never sees a partly filled
  // buffer.
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return std::string("cannot read the file: ") + std::strerror(errno);
  }
  return bytes;
}

// The buffer read here lives only until `load` returns, so each loader must copy into tag blocks
// everything it keeps.
template <typename Load>
ImageLoad FromFile(const char* path, const ImageLimits& limits, Load load) {
  auto read = ReadImageFile(path, limits);
  if (auto* problem = std::get_if<std::string>(&read)) return {TagImage::kFormatNone, *problem};
  return load(std::span<const uint8_t>(std::get<std::vector<uint8_t>>(read)));
}

// kFormatNone marks a failed load; the text is the reason shown to the user.
ImageLoad Failure(std::string problem) { return {TagImage::kFormatNone, std::move(problem)}; }

// Why a picture of this size cannot become a bitmap, or empty when it can.
std::string SizeProblem(uint64_t width, uint64_t height, const ImageLimits& limits) {
  // The sides reach here as values of at most 32 bits, so their product fits in 64 bits: 3000 x
  // 2000 gives 6000000, compared with maxPixels.
  if (width == 0 || height == 0) return "the picture has no pixels";
  if (width > uint64_t(kMaxBitmapSide) || height > uint64_t(kMaxBitmapSide)) {
    return Detail("%llu x %llu pixels: a bitmap is at most %d pixels wide and tall",
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  kMaxBitmapSide);
  }
  if (width * height > limits.maxPixels) {
    return Detail("%llu x %llu pixels exceed the limit of %llu pixels",
                  static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                  static_cast<unsigned long long>(limits.maxPixels));
  }
  return {};
}

// A block of the tag's manager, or null when memory is short (the caller reports it).
uint8_t* TryAllocate(TagImage& tag, size_t size, const char* description) {
  // Only the project's Error from AllocateBlock becomes null; other exceptions pass through. The
  // description is the label given to the block.
  try {
    return static_cast<uint8_t*>(tag.AllocateBlock(size, description));
  } catch (const Error&) {
    return nullptr;
  }
}

// Rounds down: colour 200 at alpha 128 gives 25600 / 255 = 100. Alpha 255 returns the colour
// unchanged and alpha 0 gives 0.
uint8_t Premultiplied(uint8_t color, uint8_t alpha) {
  return static_cast<uint8_t>(unsigned{color} * alpha / 255);
}

// --- JPEG ---

// The library reports errors by calling error_exit, which jumps back into the decoding
// function; corrupt data only raises a warning, which counts as an error here too (a
// truncated file would otherwise come out grey at the bottom).
struct JpegErrors {
  // Must stay the first member: cinfo->err points at it and the handlers cast that pointer back to
  // the whole JpegErrors.
  jpeg_error_mgr manager;
  // Set by setjmp in each decoding function before the first library call that can fail.
  std::jmp_buf jump;
  // Text of the error that stopped decoding, or of the first warning.
  char message[JMSG_LENGTH_MAX];
  // Set by the first warning; checked only after decoding ends, so a damaged picture is decoded in
  // full and then refused.
  bool corrupt;
};

// error_exit must not return into the library, so it leaves by jumping back to the setjmp in the
// caller after formatting the message.
void JpegErrorExit(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  cinfo->err->format_message(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Negative levels are warnings; levels 0 and above are trace messages and are ignored. Only the
// first warning is kept, so the message names the first damage found.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  if (level < 0 && !errors->corrupt) {
    errors->corrupt = true;
    cinfo->err->format_message(cinfo, errors->message);
  }
}

// The progress monitor runs during decoding; once input_scan_number passes kMaxJpegScans the
// decode is stopped through the same jump as an error, bounding the work a file with endless scans
// can cause.
void JpegCountScans(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxJpegScans) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(errors->message, sizeof errors->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(errors->jump, 1);
  }
}

// The error manager must be in place before jpeg_create_decompress, and the callers call setjmp
// between the two, so an error raised while creating the object still lands in their handler.
void InstallJpegErrors(jpeg_decompress_struct& cinfo, JpegErrors& errors,
                       jpeg_progress_mgr& progress) {
  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegErrorExit;
  errors.manager.emit_message = JpegEmitMessage;
  errors.message[0] = 0;
  errors.corrupt = false;
  progress.progress_monitor = JpegCountScans;
  cinfo.progress = &progress;
}

// YCCK is CMYK stored in another colour space, so both are refused alike.
bool IsCmyk(const jpeg_decompress_struct& cinfo) {
  return cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
}

struct JpegOutcome {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // Room for a library message and the prefix written before it.
  char problem[JMSG_LENGTH_MAX + 64] = {};
};

// Nothing with a destructor lives in the frames the library's error exit jumps across.
bool ReadJpegHeader(std::span<const uint8_t> file, const ImageLimits& limits,
                    JpegOutcome& out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  InstallJpegErrors(cinfo, errors, progress);
  // setjmp returns nonzero only when a handler jumped back; the object is destroyed and the
  // message reported.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(out.problem, sizeof out.problem, "not a JPEG file: %s", errors.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  // Only the header is parsed; no pixels are decoded. Any result other than JPEG_HEADER_OK is
  // reported as holding no picture.
  const int header = jpeg_read_header(&cinfo, TRUE);
  bool ok = header == JPEG_HEADER_OK;
  if (!ok) {
    std::snprintf(out.problem, sizeof out.problem, "not a JPEG file: it holds no picture");
  } else if (IsCmyk(cinfo)) {
    std::snprintf(out.problem, sizeof out.problem, "a CMYK JPEG, which players cannot show");
    ok = false;
  } else if (const std::string size = SizeProblem(cinfo.image_width, cinfo.image_height, limits);
             !size.empty()) {
    std::snprintf(out.problem, sizeof out.problem, "%s", size.c_str());
    ok = false;
  }
  // The dimensions are recorded even when the picture is refused.
  out.width = static_cast<int32_t>(cinfo.image_width);
  out.height = static_cast<int32_t>(cinfo.image_height);
  jpeg_destroy_decompress(&cinfo);
  return ok;
}

bool DecompressJpeg(std::span<const uint8_t> file, TagImage& tag, const ImageLimits& limits,
                    JpegOutcome& out) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  jpeg_progress_mgr progress;
  InstallJpegErrors(cinfo, errors, progress);
  // volatile so the value seen after a longjmp is the one last assigned; without it a non-volatile
  // local changed after setjmp would be indeterminate in the handler.
  uint8_t* volatile pixels = nullptr;
  if (setjmp(errors.jump)) {
    tag.FreeBlock(pixels);
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(out.problem, sizeof out.problem, "not a JPEG file or a damaged one: %s",
                  errors.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  // The library's own working memory stays in proportion to the pixel limit.
  cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(limits.maxPixels * 8, LONG_MAX));
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(out.problem, sizeof out.problem, "not a JPEG file: it holds no picture");
    return false;
  }
  bool refused = IsCmyk(cinfo);
  if (refused) {
    std::snprintf(out.problem, sizeof out.problem, "a CMYK JPEG, which players cannot show");
  } else {
    // Gone before the library is called again, so no jump can skip its destructor.
    const std::string size = SizeProblem(cinfo.image_width, cinfo.image_height, limits);
    refused = !size.empty();
    if (refused) std::snprintf(out.problem, sizeof out.problem, "%s", size.c_str());
  }
  if (refused) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Asks the library for three RGB bytes per pixel; a picture it still delivers with another
  // component count is refused below as not RGB.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const size_t width = cinfo.output_width;
  const size_t height = cinfo.output_height;
  if (cinfo.output_components == 3) {
    pixels = TryAllocate(tag, width * height * TagImage::kPixelBytes, "image data");
  }
  if (!pixels) {
    jpeg_destroy_decompress(&cinfo);
    std::snprintf(out.problem, sizeof out.problem,
                  cinfo.output_components == 3 ? "out of memory" : "not an RGB JPEG");
    return false;
  }
  while (cinfo.output_scanline < height) {
    // Read as RGB at the row's start, then widened in place from the last pixel back.
    uint8_t* row = pixels + size_t{cinfo.output_scanline} * width * TagImage::kPixelBytes;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&cinfo, rows, 1);
    // Runs from the last pixel back because each pixel takes more bytes than it was read in: with
    // 4-byte pixels, pixel 1 reads bytes 3 to 5 and writes 4 to 7, while pixel 0's bytes 0 to 2
    // are still intact. Running forward, pixel 0's write would overwrite pixel 1's red.
    for (size_t x = width; x-- > 0;) {
      const uint8_t r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
      uint8_t* p = row + x * TagImage::kPixelBytes;
      p[0] = 255, p[1] = r, p[2] = g, p[3] = b;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // The picture was read in full but a warning was raised on the way, so the pixels are dropped
  // and the warning's text becomes the reason.
  if (errors.corrupt) {
    tag.FreeBlock(pixels);
    std::snprintf(out.problem, sizeof out.problem, "damaged JPEG data: %s", errors.message);
    return false;
  }
  out.pixels = pixels;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  return true;
}

// --- PNG ---

struct PngSource {
  // Serves the library's reads from the file in memory; a read past its end returns fewer bytes
  // than asked.
  movie::ByteReader reader;
  // Filled by PngError with the library's message for the handler in DecompressPng.
  char message[128];
};

void PngRead(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  const auto bytes = source->reader.ReadBytes(length);
  // png_error does not return: it calls PngError, which jumps back to DecompressPng, so the copy
  // below only runs for a full read.
  if (bytes.size() != length) png_error(png, "the file ends early");
  std::memcpy(out, bytes.data(), length);
}

void PngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->message, sizeof source->message, "%s", message);
  // Jumps to the setjmp on png_jmpbuf in DecompressPng.
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop a PNG.
void PngWarning(png_structp, png_const_charp) {}

struct PngOutcome {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool hasAlpha = false;
  char problem[200] = {};
};

// Nothing with a destructor lives in the frames the library's error exit jumps across.
bool DecompressPng(std::span<const uint8_t> file, TagImage& tag, const ImageLimits& limits,
                   PngOutcome& out) {
  constexpr size_t kSignature = 8;
  // The 8-byte signature is compared before the library is set up at all.
  if (file.size() < kSignature || png_sig_cmp(file.data(), 0, kSignature) != 0) {
    std::snprintf(out.problem, sizeof out.problem, "not a PNG file");
    return false;
  }
  // The header's size is checked before the library allocates anything for it.
  constexpr size_t kHeaderEnd = 24;
  // In a PNG the first chunk's type sits at offset 12 and IHDR's width and height follow at 16 and
  // 20, big-endian: bytes 00 00 01 00 give 256. A file not laid out this way skips this check and
  // is checked again after png_read_info.
  if (file.size() >= kHeaderEnd && std::memcmp(file.data() + 12, "IHDR", 4) == 0) {
    auto be32 = [&](size_t at) {
      return uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 |
             file[at + 3];
    };
    const std::string size = SizeProblem(be32(16), be32(20), limits);
    if (!size.empty()) {
      std::snprintf(out.problem, sizeof out.problem, "%s", size.c_str());
      return false;
    }
  }
  PngSource source{movie::ByteReader(file), {}};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
  // The info struct is only made when the read struct exists; either failing is reported as out of
  // memory.
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(out.problem, sizeof out.problem, "out of memory");
    return false;
  }
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile rowList = nullptr;
  // From here on every png_error lands in this handler, which frees whatever blocks were allocated
  // and destroys both structs.
  if (setjmp(png_jmpbuf(png))) {
    tag.FreeBlock(pixels);
    tag.FreeBlock(rowList);
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(out.problem, sizeof out.problem, "damaged PNG data: %s", source.message);
    return false;
  }
  png_set_read_fn(png, &source, PngRead);
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  // Checked again with the library's values, which covers a file whose IHDR did not pass the early
  // check.
  if (const std::string size = SizeProblem(width, height, limits); !size.empty()) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(out.problem, sizeof out.problem, "%s", size.c_str());
    return false;
  }
  bool hasAlpha = false;
  // The transforms below turn every colour type into 8-bit samples with four channels, alpha or
  // filler first, which the check after png_read_update_info confirms.
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (bitDepth < 8) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  // A tRNS chunk becomes a full alpha channel, so palette and grey pictures with a transparent
  // colour keep it.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_tRNS_to_alpha(png);
    hasAlpha = true;
  }
  if ((colorType & PNG_COLOR_MASK_ALPHA) || hasAlpha) {
    // The library delivers alpha last; swapping puts it first, as in the other loaders' pixels.
    png_set_swap_alpha(png);
    hasAlpha = true;
  } else {
    // Opaque pixels carry alpha 255 like the other loaders'.
    png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  }
  // A background colour (bKGD) is not applied: compositing over it would take away the
  // transparency a bitmap can keep, and an opaque picture never shows it.
  double gamma = 0;
  // Only a file that states its gamma is corrected, towards a display gamma of 2.2.
  if (png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
  // Merges the passes of an interlaced file, so png_read_image returns finished rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // A combination of transforms that does not end in four bytes per pixel is refused before any
  // pixel memory is allocated.
  if (png_get_channels(png, info) != 4 || png_get_rowbytes(png, info) != width * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(out.problem, sizeof out.problem, "a PNG layout that cannot be read");
    return false;
  }
  const size_t pitch = size_t{width} * TagImage::kPixelBytes;
  pixels = TryAllocate(tag, pitch * height, "pngdata");
  // The row list is only allocated when the pixels were; when either fails, the pixel block is
  // freed and the failure reported as out of memory.
  rowList = pixels ? TryAllocate(tag, sizeof(png_bytep) * height, "pngdata") : nullptr;
  if (!rowList) {
    tag.FreeBlock(pixels);
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(out.problem, sizeof out.problem, "out of memory");
    return false;
  }
  auto* rows = reinterpret_cast<png_bytep*>(rowList);
  for (size_t y = 0; y < height; ++y) rows[y] = pixels + y * pitch;
  png_read_image(png, rows);
  // Reads the chunks after the image data; an error there still jumps to the handler above.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // Only the row list is freed; the pixel block goes to the caller through `out`.
  tag.FreeBlock(rowList);
  if (hasAlpha) {
    uint8_t* p = pixels;
    for (size_t i = 0; i < size_t{width} * height; ++i, p += TagImage::kPixelBytes) {
      // Opaque pixels are left unchanged, since premultiplying by 255 would not alter them.
      if (p[0] == 255) continue;
      p[1] = Premultiplied(p[1], p[0]);
      p[2] = Premultiplied(p[2], p[0]);
      p[3] = Premultiplied(p[3], p[0]);
    }
  }
  out.pixels = pixels;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.hasAlpha = hasAlpha;
  return true;
}

// --- BMP ---

struct ColorKey {
  bool given = false;
  uint8_t red = 0, green = 0, blue = 0;
  uint8_t alpha = 255;  // of every pixel that is not the key's colour

  // A negative key means no key, and then alpha stays 255 whatever the alpha argument. The key
  // packs red in the low byte, then green, then blue: 0x00FF00 keys pure green.
  ColorKey(int32_t key, int32_t alphaArgument) {
    if (key < 0) return;
    given = true;
    red = static_cast<uint8_t>(key);
    green = static_cast<uint8_t>(key >> 8);
    blue = static_cast<uint8_t>(key >> 16);
    alpha = static_cast<uint8_t>(alphaArgument);
  }
  // Only an exact match on all three channels is keyed; near colours stay opaque.
  bool Matches(uint8_t r, uint8_t g, uint8_t b) const {
    return r == red && g == green && b == blue;
  }
};

// Alpha is the first byte of each pixel; opaque pixels are skipped as unchanged.
void PremultiplyPixels(uint8_t* pixels, size_t count) {
  for (uint8_t* p = pixels; count--; p += TagImage::kPixelBytes) {
    if (p[0] == 255) continue;
    p[1] = Premultiplied(p[1], p[0]);
    p[2] = Premultiplied(p[2], p[0]);
    p[3] = Premultiplied(p[3], p[0]);
  }
}

// Softens the key's edges: every pixel that is not transparent takes the mean alpha of its
// 3 x 3 neighbourhood within the picture, as keyed. Transparent pixels stay so, and a
// region of one alpha keeps it.
bool SoftenAlpha(uint8_t* pixels, size_t width, size_t height) {
  // A copy of the alphas as keyed, so every mean uses the original values rather than ones already
  // softened in this pass.
  std::vector<uint8_t> keyed;
  try {
    keyed.resize(width * height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < keyed.size(); ++i) keyed[i] = pixels[i * TagImage::kPixelBytes];
  for (size_t y = 0; y < height; ++y) {
    // The neighbourhood is clipped at the picture's edges: a corner averages 4 pixels, an edge 6,
    // the inside 9. Inside, one keyed neighbour among eight at 255 gives 2040 / 9 = 226.
    const size_t top = y ? y - 1 : 0, bottom = std::min(y + 1, height - 1);
    for (size_t x = 0; x < width; ++x) {
      if (!keyed[y * width + x]) continue;
      const size_t left = x ? x - 1 : 0, right = std::min(x + 1, width - 1);
      unsigned sum = 0, count = 0;
      for (size_t ny = top; ny <= bottom; ++ny) {
        for (size_t nx = left; nx <= right; ++nx, ++count) sum += keyed[ny * width + nx];
      }
      pixels[(y * width + x) * TagImage::kPixelBytes] = static_cast<uint8_t>(sum / count);
    }
  }
  return true;
}

ImageLoad BmpTrueColor(const BmpImage& bmp, TagImage& tag, ImageRecord& record,
                       const ColorKey& key) {
  const size_t count = size_t(bmp.width) * size_t(bmp.height);
  auto* data = TryAllocate(tag, count * TagImage::kPixelBytes, "bitmap data");
  if (!data) return Failure("out of memory");
  const uint8_t* in = bmp.pixels.data();
  uint8_t* out = data;
  // The decoder's pixels are 3 bytes, red, green, blue; keyed pixels become all zero, the rest
  // take the key's alpha.
  for (size_t i = 0; i < count; ++i, in += 3, out += TagImage::kPixelBytes) {
    if (key.given && key.Matches(in[0], in[1], in[2])) {
      out[0] = out[1] = out[2] = out[3] = 0;
      continue;
    }
    out[0] = key.alpha;
    out[1] = in[0], out[2] = in[1], out[3] = in[2];
  }
  // Without a key every pixel is opaque, so neither softening nor premultiplying is needed.
  if (key.given) {
    if (!SoftenAlpha(data, size_t(bmp.width), size_t(bmp.height))) {
      tag.FreeBlock(data);
      return Failure("out of memory");
    }
    PremultiplyPixels(data, count);
  }
  // hasAlpha, width, height and data, in that order; hasAlpha is set only when a key was given.
  record = {static_cast<uint8_t>(key.given), bmp.width, bmp.height, data};
  return {TagImage::kFormatRgb32, {}};
}

ImageLoad BmpColorMapped(const BmpImage& bmp, TagImage& tag, ImageRecord& record,
                         const ColorKey& key) {
  const size_t width = size_t(bmp.width), height = size_t(bmp.height);
  // Each row of indices is padded to a multiple of 4 bytes: width 5 gives a pitch of 8.
  const size_t pitch = (width + 3) / 4 * 4;
  // With a key each entry gains a fourth byte, alpha, after the premultiplied colour; without one
  // entries are plain RGB.
  const size_t entrySize = key.given ? 4 : 3;
  const size_t tableSize = kTableColors * entrySize;
  auto* data = TryAllocate(tag, tableSize + pitch * height, "bitmap data");
  if (!data) return Failure("out of memory");
  std::memset(data, 0, tableSize);
  for (size_t i = 0; i < bmp.colors.size() && i < size_t{kTableColors}; ++i) {
    uint8_t* e = data + i * entrySize;
    const uint32_t c = bmp.colors[i];
    const uint8_t r = static_cast<uint8_t>(c >> 16), g = static_cast<uint8_t>(c >> 8),
                  b = static_cast<uint8_t>(c);
    if (!key.given) {
      e[0] = r, e[1] = g, e[2] = b;
    } else if (!key.Matches(r, g, b)) {
      e[0] = Premultiplied(r, key.alpha), e[1] = Premultiplied(g, key.alpha);
      e[2] = Premultiplied(b, key.alpha), e[3] = key.alpha;
    }
  }
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = data + tableSize + y * pitch;
    std::memcpy(row, bmp.pixels.data() + y * width, width);
    // The padding bytes are zeroed so the block holds no leftover memory.
    std::memset(row + width, 0, pitch - width);
  }
  record = {static_cast<uint8_t>(key.given), bmp.width, bmp.height, data};
  return {TagImage::kFormatColorMapped, {}};
}

}  // namespace

// Only the text after the last dot counts, compared without regard to case: "photo.JPEG" gives
// kImageJpeg, "notes.txt" and a name with no dot give kImageNone.
int ImageKindFromName(const char* path) {
  if (!path) return kImageNone;
  const char* dot = std::strrchr(path, '.');
  if (!dot) return kImageNone;
  std::string extension(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "jpg" || extension == "jpeg") return kImageJpeg;
  if (extension == "png") return kImagePng;
  if (extension == "gif") return kImageGif;
  return kImageNone;
}

// The file's bytes are kept as they are rather than decoded, so only the header is checked: it
// must parse, not be CMYK and pass the size limits.
ImageLoad LoadJpegData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                       const ImageLimits& limits) {
  // Stored as it is, so it must at least be a JPEG a player can read.
  auto outcome = std::make_unique<JpegOutcome>();
  if (!ReadJpegHeader(file, limits, *outcome)) return Failure(outcome->problem);
  // The byte count is stored in the record's width field, which is a 32-bit signed value.
  if (file.size() > size_t(INT32_MAX)) return Failure("the file is too large to embed");
  auto* bytes = TryAllocate(tag, file.size(), "JPEGDirect");
  if (!bytes) return Failure("out of memory");
  std::memcpy(bytes, file.data(), file.size());
  // For a stored JPEG the width field holds the byte count and the height is 0.
  record = {0, static_cast<int32_t>(file.size()), 0, bytes};
  return {TagImage::kFormatStoredJpeg, {}};
}

// Unlike LoadJpegData, decodes to pixels, which are always opaque.
ImageLoad DecodeJpegData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                         const ImageLimits& limits) {
  auto outcome = std::make_unique<JpegOutcome>();
  if (!DecompressJpeg(file, tag, limits, *outcome)) return Failure(outcome->problem);
  record = {0, outcome->width, outcome->height, outcome->pixels};
  return {TagImage::kFormatJpeg, {}};
}

ImageLoad LoadPngData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                      const ImageLimits& limits) {
  auto outcome = std::make_unique<PngOutcome>();
  if (!DecompressPng(file, tag, limits, *outcome)) return Failure(outcome->problem);
  record = {static_cast<uint8_t>(outcome->hasAlpha ? 1 : 0), outcome->width, outcome->height,
            outcome->pixels};
  return {TagImage::kFormatRgb32, {}};
}

ImageLoad LoadGifData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                      bool keepColorMap, const ImageLimits& limits) {
  GifLimits gifLimits;
  gifLimits.maxPixels = limits.maxPixels;
  // The bitmap takes only the first image, so the decoder stops after it and the pixel limit
  // applies to that raster.
  gifLimits.firstImageOnly = true;
  auto decoded = DecodeGif(file, gifLimits);
  if (auto* failure = std::get_if<GifFailure>(&decoded)) {
    switch (*failure) {
      case GifFailure::kNotGif: return Failure("not a GIF file");
      case GifFailure::kTooLarge:
        return Failure(Detail("the picture exceeds the limit of %llu pixels",
                              static_cast<unsigned long long>(limits.maxPixels)));
      case GifFailure::kOutOfMemory: return Failure("out of memory");
    }
  }
  const GifFile& gif = std::get<GifFile>(decoded);
  const GifImage* image = nullptr;
  const GifExtension* extension = nullptr;
  // Stops at the first image; `extension` is left pointing at the last extension before it, so a
  // graphic control block followed by any other extension gives no transparency.
  for (const GifBlock& block : gif.blocks) {
    if ((image = std::get_if<GifImage>(&block.content))) break;
    extension = &std::get<GifExtension>(block.content);
  }
  if (!image) return Failure("the GIF holds no picture");
  // The image's own size is checked, not the screen's.
  if (const std::string size = SizeProblem(image->width, image->height, limits); !size.empty()) {
    return Failure(size);
  }
  // A local colour map wins; without one the global map is used.
  const std::vector<uint32_t>& map =
      image->localMap.entries.empty() ? gif.screen.globalMap.entries : image->localMap.entries;
  if (map.empty()) return Failure("the GIF has no colour map");

  int transparent = -1;
  if (extension && extension->label == kGraphicControlLabel && !extension->subBlocks.empty()) {
    const std::vector<uint8_t>& control = extension->subBlocks.front();
    // The flag and the index must both hold, and the index must name an entry of the map: control
    // bytes 01 xx xx 07 make entry 7 transparent when the map has more than 7 entries.
    if (control.size() == kGraphicControlSize && (control[0] & kGraphicControlTransparent) &&
        control[kGraphicControlIndex] < map.size()) {
      transparent = control[kGraphicControlIndex];
    }
  }
  const bool hasAlpha = transparent >= 0;
  // 256 entries as 0xAARRGGBB with premultiplied colours; entries past the map are 0.
  uint32_t table[kTableColors] = {};
  for (size_t i = 0; i < map.size() && i < kTableColors; ++i) {
    // The transparent entry becomes 0, transparent black, which is already premultiplied; every
    // other entry is opaque.
    table[i] = int(i) == transparent ? 0 : map[i] | 0xFF000000u;
  }

  const size_t width = image->width, height = image->height;
  if (keepColorMap) {
    const size_t pitch = (width + 3) / 4 * 4;
    // Entries are RGB, with alpha added last only when one colour is transparent.
    const size_t entrySize = hasAlpha ? 4 : 3;
    const size_t tableSize = kTableColors * entrySize;
    auto* data = TryAllocate(tag, tableSize + pitch * height, hasAlpha ? "gif data" : "gifdata");
    if (!data) return Failure("out of memory");
    for (size_t i = 0; i < kTableColors; ++i) {
      uint8_t* e = data + i * entrySize;
      e[0] = static_cast<uint8_t>(table[i] >> 16);
      e[1] = static_cast<uint8_t>(table[i] >> 8);
      e[2] = static_cast<uint8_t>(table[i]);
      if (hasAlpha) e[3] = static_cast<uint8_t>(table[i] >> 24);
    }
    for (size_t y = 0; y < height; ++y) {
      uint8_t* row = data + tableSize + y * pitch;
      const auto indices = image->Row(y);
      std::memcpy(row, indices.data(), width);
      std::memset(row + width, 0, pitch - width);
    }
    record = {static_cast<uint8_t>(hasAlpha), static_cast<int32_t>(width),
              static_cast<int32_t>(height), data};
    return {TagImage::kFormatColorMapped, {}};
  }

  // Every raster index is a byte and the table has 256 entries, so the lookup below always stays
  // within it.
  auto* data = TryAllocate(tag, width * height * TagImage::kPixelBytes, "gif data");
  if (!data) return Failure("out of memory");
  // Without transparency every pixel is opaque, entries past the map included.
  if (!hasAlpha) {
    // Entries past the map become opaque black instead of transparent.
    for (uint32_t& entry : table) entry |= 0xFF000000u;
  }
  uint8_t* out = data;
  for (const uint8_t index : image->Pixels()) {
    const uint32_t c = table[index];
    out[0] = static_cast<uint8_t>(c >> 24);
    out[1] = static_cast<uint8_t>(c >> 16);
    out[2] = static_cast<uint8_t>(c >> 8);
    out[3] = static_cast<uint8_t>(c);
    out += TagImage::kPixelBytes;
  }
  record = {static_cast<uint8_t>(hasAlpha), static_cast<int32_t>(width),
            static_cast<int32_t>(height), data};
  return {TagImage::kFormatRgb32, {}};
}

ImageLoad LoadBmpData(std::span<const uint8_t> file, TagImage& tag, ImageRecord& record,
                      int32_t colorKey, int32_t alpha, const ImageLimits& limits) {
  BmpLimits bmpLimits;
  bmpLimits.maxPixels = limits.maxPixels;
  // The decoder returns either a picture or a reason; the reason is passed on as it is.
  auto decoded = DecodeBmp(file, bmpLimits);
  if (auto* problem = std::get_if<std::string>(&decoded)) return Failure(*problem);
  const BmpImage& bmp = std::get<BmpImage>(decoded);
  const ColorKey key(colorKey, alpha);
  // Pictures with indices keep them in a colour-mapped bitmap; the others become 4-byte pixels.
  return bmp.Indexed() ? BmpColorMapped(bmp, tag, record, key)
                       : BmpTrueColor(bmp, tag, record, key);
}

// Keys an already decoded 4-byte-pixel record in place: matching pixels get alpha 0, the others
// the key's alpha when it is below 255, and then colours are premultiplied.
void ApplyColourKey(int32_t colorKey, ImageRecord& record, int32_t alpha) {
  const ColorKey key(colorKey, alpha);
  if (!key.given || !record.data) return;
  const size_t count = size_t(record.width) * size_t(record.height);
  uint8_t* p = record.data;
  for (size_t i = 0; i < count; ++i, p += TagImage::kPixelBytes) {
    if (key.Matches(p[1], p[2], p[3])) {
      p[0] = 0;
      // hasAlpha is set only when a pixel actually changes, so a key that matches nothing at alpha
      // 255 leaves the record opaque.
      record.hasAlpha = 1;
    } else if (key.alpha != 255) {
      p[0] = key.alpha;
      record.hasAlpha = 1;
    }
  }
  PremultiplyPixels(record.data, count);
}

// Each file loader reads the whole file through FromFile, so the file-size limit is checked before
// the format's own checks.
ImageLoad LoadJpegFile(const char* path, TagImage& tag, ImageRecord& record,
                       const ImageLimits& limits) {
  return FromFile(path, limits, [&](std::span<const uint8_t> bytes) {
    return LoadJpegData(bytes, tag, record, limits);
  });
}

// Decodes the JPEG to pixels, unlike LoadJpegFile, which keeps the file's bytes.
ImageLoad DecodeJpegFile(const char* path, TagImage& tag, ImageRecord& record,
                         const ImageLimits& limits) {
  return FromFile(path, limits, [&](std::span<const uint8_t> bytes) {
    return DecodeJpegData(bytes, tag, record, limits);
  });
}

ImageLoad LoadPngFile(const char* path, TagImage& tag, ImageRecord& record,
                      const ImageLimits& limits) {
  return FromFile(path, limits, [&](std::span<const uint8_t> bytes) {
    return LoadPngData(bytes, tag, record, limits);
  });
}

ImageLoad LoadGifFile(const char* path, TagImage& tag, ImageRecord& record, bool keepColorMap,
                      const ImageLimits& limits) {
  return FromFile(path, limits, [&](std::span<const uint8_t> bytes) {
    return LoadGifData(bytes, tag, record, keepColorMap, limits);
  });
}

ImageLoad LoadBmpFile(const char* path, TagImage& tag, ImageRecord& record, int32_t colorKey,
                      int32_t alpha, const ImageLimits& limits) {
  return FromFile(path, limits, [&](std::span<const uint8_t> bytes) {
    return LoadBmpData(bytes, tag, record, colorKey, alpha, limits);
  });
}

}  // namespace swf
