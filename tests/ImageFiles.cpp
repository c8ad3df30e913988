/*
 * Builds test images with libpng, libjpeg, giflib and zlib, each writing into a Bytes vector
 * through a callback or a memory destination, and decodes bitmap tag bodies back into 0xAARRGGBB
 * pixels. Library errors reach this code as a longjmp from libpng, or as a std::runtime_error
 * thrown by JpegFail for libjpeg, which DecodeJpeg and JpegSize catch. DecodeBitmapTag parses
 * lossless formats 3, 4 and 5 by hand after Inflate. For JPEG bodies it joins the tables and image
 * streams and hands them to DecodeJpeg.
 */
#include "ImageFiles.h"

#include <cstdio>  // before jpeglib.h
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "swf/TagCode.h"

namespace testing_support {
namespace {

// libpng write callback: the io pointer is the Bytes given to png_set_write_fn, and each chunk is
// appended to it.
void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Nothing to flush, since the output already sits in memory.
void PngFlush(png_structp) {}

// Replaces libjpeg's error_exit, which must not return. Throwing the formatted message unwinds out
// of the library. MakeJpeg has no catch, so there the exception reaches its caller.
void JpegFail(j_common_ptr cinfo) {
  char message[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, message);
  throw std::runtime_error(message);
}

// giflib output callback: UserData is the Bytes given to EGifOpen. Returning length reports every
// byte as written.
int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Little-endian 16-bit read: bytes 0x34 0x12 give 0x1234.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

Bytes MakePng(int width, int height, int channels, const Bytes& pixels,
              std::optional<uint8_t> transparentGrey, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng longjmps here on any later error. Both structs are destroyed and an empty vector is
  // returned in place of partial output.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  // Indexed by the channel count, so 1 gives grey, 2 grey with alpha, 3 RGB and 4 RGBA.
  static const int kTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA,
                               PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA};
  png_set_IHDR(png, info, width, height, 8, kTypes[channels],
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The tRNS grey value makes one grey level fully transparent, and only the gray field is filled.
  if (transparentGrey) {
    png_color_16 grey{};
    grey.gray = *transparentGrey;
    png_set_tRNS(png, info, nullptr, 0, &grey);
  }
  png_write_info(png, info);
  // Row pointers into the caller's packed pixels, width * channels bytes apart: a 3-wide RGB image
  // has rows at offsets 0, 9 and 18.
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) {
    rows[y] = const_cast<png_bytep>(pixels.data()) + size_t(y) * width * channels;
  }
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Writes only the signature and a single IHDR chunk: its length of 13, type, fields and CRC-32. No
// IDAT or IEND follows.
Bytes MakePngHeaderOnly(uint32_t width, uint32_t height) {
  auto be32 = [](uint32_t v) {
    return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  Bytes chunk = {'I', 'H', 'D', 'R'};
  for (uint8_t b : be32(width)) chunk.push_back(b);
  for (uint8_t b : be32(height)) chunk.push_back(b);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, not interlaced
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (uint8_t b : be32(13)) out.push_back(b);
  out.insert(out.end(), chunk.begin(), chunk.end());
  // The CRC covers the chunk type as well as its data, which is why "IHDR" heads the chunk buffer.
  for (uint8_t b : be32(static_cast<uint32_t>(crc32(0, chunk.data(), chunk.size())))) {
    out.push_back(b);
  }
  return out;
}

// jpeg_mem_dest allocates and grows buffer itself. Its bytes are copied into out, then released
// with free after the compressor is destroyed.
Bytes MakeJpeg(int width, int height, const Bytes& pixels, int quality, bool cmyk) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.error_exit = JpegFail;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = cmyk ? 4 : 3;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const int components = cmyk ? 4 : 3;
  // Feeds one scanline per call from the packed pixels. next_scanline advances with each write, so
  // the loop ends after image_height rows.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data()) +
                   size_t{cinfo.next_scanline} * width * components;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// Width and height are stored before jpeg_finish_decompress. A failure at that last step empties
// the result but leaves them set.
Bytes DecodeJpeg(const Bytes& jpeg, int* width, int* height) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.error_exit = JpegFail;
  jpeg_create_decompress(&cinfo);
  Bytes out;
  try {
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Requests RGB output, so the buffer holds three bytes per pixel. A conversion libjpeg cannot
    // make raises an error, which the catch turns into an empty result.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    out.resize(size_t{cinfo.output_width} * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out.data() + size_t{cinfo.output_scanline} * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (width) *width = static_cast<int>(cinfo.output_width);
    if (height) *height = static_cast<int>(cinfo.output_height);
    jpeg_finish_decompress(&cinfo);
  } catch (const std::exception&) {
    out.clear();
  }
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// Removes the first FF D9 FF D8 run, the end of a tables stream followed by the picture's start,
// so libjpeg reads a single stream. The copy leaves the caller's bytes untouched.
std::optional<std::pair<int, int>> JpegSize(const Bytes& data) {
  Bytes jpeg = data;
  const Bytes pair = {0xFF, 0xD9, 0xFF, 0xD8};
  auto it = std::search(jpeg.begin(), jpeg.end(), pair.begin(), pair.end());
  if (it != jpeg.end()) jpeg.erase(it, it + 4);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  err.error_exit = JpegFail;
  // Silences libjpeg's message printing. Fatal errors still throw through JpegFail and end up as
  // an empty result.
  err.output_message = [](j_common_ptr) {};
  jpeg_create_decompress(&cinfo);
  std::optional<std::pair<int, int>> size;
  try {
    jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
      size = std::make_pair(int(cinfo.image_width), int(cinfo.image_height));
    }
  } catch (const std::exception&) {
  }
  jpeg_destroy_decompress(&cinfo);
  return size;
}

// Sets the GIF89a version, as the graphic control extension needs. The screen is declared with a
// colour resolution of 8 and background index 0.
Bytes MakeGif(int width, int height, const Bytes& indices, const Bytes& colorMap,
              std::optional<int> transparent) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  const int count = static_cast<int>(colorMap.size() / 3);
  // GifColorType's three bytes lie in Red, Green, Blue order, matching the triples. The map is
  // freed only after the file is closed.
  ColorMapObject* map = GifMakeMapObject(count, reinterpret_cast<const GifColorType*>(colorMap.data()));
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  if (transparent) {
    GraphicsControlBlock gcb{};
    gcb.TransparentColor = *transparent;
    GifByteType ext[4];
    // Packs the block into the four extension bytes. Disposal and delay stay zero, so only the
    // transparent index is carried.
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  // One image covering the whole screen at 0,0, not interlaced, using the global colour map.
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  for (int y = 0; y < height; ++y) {
    EGifPutLine(gif, const_cast<GifPixelType*>(indices.data()) + size_t(y) * width, width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Fields are written little-endian, with the byte count chosen per field. The 12-byte core header
// has 16-bit width and height; the 40-byte header has 32-bit ones.
Bytes MakeBmp(const BmpLayout& l) {
  auto le = [](Bytes& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  Bytes info;
  if (l.core) {
    le(info, 12, 4);
    le(info, static_cast<uint32_t>(l.width), 2);
    le(info, static_cast<uint32_t>(l.height), 2);
    le(info, 1, 2);  // planes
    le(info, l.bits, 2);
  } else {
    le(info, 40, 4);
    le(info, static_cast<uint32_t>(l.width), 4);
    le(info, static_cast<uint32_t>(l.height), 4);
    le(info, 1, 2);  // planes
    le(info, l.bits, 2);
    le(info, l.compression, 4);
    le(info, static_cast<uint32_t>(l.rows.size()), 4);
    le(info, 2835, 4);  // 72 dpi, both ways
    le(info, 2835, 4);
    le(info, l.colorsUsed, 4);
    le(info, 0, 4);  // important colours
  }
  // Default pixel offset is the 14-byte file header plus the info header and extra. With the
  // 40-byte header and 8 bytes of extra that gives 62.
  const size_t offset = l.pixelOffset >= 0 ? size_t(l.pixelOffset) : 14 + info.size() + l.extra.size();
  Bytes out = {'B', 'M'};
  le(out, static_cast<uint32_t>(14 + info.size() + l.extra.size() + l.rows.size()), 4);
  le(out, 0, 4);  // reserved
  le(out, static_cast<uint32_t>(offset), 4);
  out.insert(out.end(), info.begin(), info.end());
  out.insert(out.end(), l.extra.begin(), l.extra.end());
  out.insert(out.end(), l.rows.begin(), l.rows.end());
  return out;
}

// The buffer is one byte longer than expected. A stream that inflates to more than expected either
// fails with a full buffer or comes back one byte too long, and both cases fail the callers' exact
// size checks.
Bytes Inflate(const uint8_t* data, size_t size, size_t expected) {
  Bytes out(expected + 1);
  uLongf produced = out.size();
  if (uncompress(out.data(), &produced, data, size) != Z_OK) return {};
  out.resize(produced);
  return out;
}

// Reads the id, then dispatches on the tag code: lossless tags by their format byte, JPEG2 and
// JPEG3 through libjpeg. Any short body, size mismatch or bad colour index gives nullopt.
std::optional<DecodedBitmap> DecodeBitmapTag(int code, const Bytes& body) {
  DecodedBitmap d;
  d.code = code;
  if (body.size() < 2) return std::nullopt;
  d.id = Le16(body.data());
  if (code == swf::kTagDefineBitsLossless || code == swf::kTagDefineBitsLossless2) {
    if (body.size() < 7) return std::nullopt;
    const bool alpha = code == swf::kTagDefineBitsLossless2;
    const uint8_t format = body[2];
    d.width = Le16(&body[3]);
    d.height = Le16(&body[5]);
    const size_t n = size_t(d.width) * d.height;
    // Format 3 is colour-mapped. body[7] holds the entry count minus one, and the zlib data from
    // byte 8 holds the table, then rows padded to 4 bytes: width 5 gives pitch 8.
    if (format == 3) {
      const size_t entries = size_t{body[7]} + 1;
      const size_t entrySize = alpha ? 4 : 3;
      const size_t pitch = (d.width + 3) / 4 * 4;
      const Bytes raw = Inflate(&body[8], body.size() - 8, entries * entrySize + pitch * d.height);
      if (raw.size() != entries * entrySize + pitch * d.height) return std::nullopt;
      for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
          const size_t index = raw[entries * entrySize + y * pitch + x];
          if (index >= entries) return std::nullopt;
          const uint8_t* e = &raw[index * entrySize];
          // Table entries are RGB with opaque alpha for DefineBitsLossless, and RGBA for
          // DefineBitsLossless2.
          const uint32_t a = alpha ? e[3] : 255;
          d.pixels.push_back(a << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]);
        }
      }
    } else if (format == 4) {
      // Format 4 holds 15-bit pixels in two big-endian bytes, with rows padded to an even pixel
      // count: width 3 gives (3 + 1) / 2 * 2 * 2 = 8 bytes.
      const size_t pitch = (d.width + 1) / 2 * 2 * 2;
      const Bytes raw = Inflate(&body[7], body.size() - 7, pitch * d.height);
      if (raw.size() != pitch * d.height) return std::nullopt;
      for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
          const uint16_t v = static_cast<uint16_t>(raw[y * pitch + x * 2] << 8 | raw[y * pitch + x * 2 + 1]);
          // Each 5-bit channel is shifted up three bits, so 31 becomes 248, not 255.
          const uint32_t r = (v >> 10 & 31) << 3, g = (v >> 5 & 31) << 3, b = (v & 31) << 3;
          d.pixels.push_back(0xFF000000u | r << 16 | g << 8 | b);
        }
      }
    } else if (format == 5) {
      // Format 5 has four bytes per pixel and no row padding. The first byte is used as alpha only
      // for Lossless2; otherwise 255 is used.
      const Bytes raw = Inflate(&body[7], body.size() - 7, n * 4);
      if (raw.size() != n * 4) return std::nullopt;
      for (size_t i = 0; i < n; ++i) {
        const uint32_t a = alpha ? raw[i * 4] : 255;
        d.pixels.push_back(a << 24 | uint32_t{raw[i * 4 + 1]} << 16 | uint32_t{raw[i * 4 + 2]} << 8 |
                           raw[i * 4 + 3]);
      }
    } else {
      return std::nullopt;
    }
    return d;
  }
  // JPEG2's data runs from byte 2 to the end of the body. JPEG3 adds a 32-bit JPEG length after
  // the id, and the zlib alpha plane follows the JPEG data.
  if (code != swf::kTagDefineBitsJPEG2 && code != swf::kTagDefineBitsJPEG3) return std::nullopt;
  size_t start = 2, end = body.size();
  if (code == swf::kTagDefineBitsJPEG3) {
    if (body.size() < 6) return std::nullopt;
    const uint32_t offset = body[2] | body[3] << 8 | body[4] << 16 | uint32_t{body[5]} << 24;
    start = 6;
    end = 6 + size_t{offset};
    if (end > body.size()) return std::nullopt;
  }
  Bytes jpeg(body.begin() + start, body.begin() + end);
  // The tables stream's end and the image stream's start stand between the two.
  const Bytes pair = {0xFF, 0xD9, 0xFF, 0xD8};
  auto it = std::search(jpeg.begin(), jpeg.end(), pair.begin(), pair.end());
  if (it != jpeg.end()) jpeg.erase(it, it + 4);
  const Bytes rgb = DecodeJpeg(jpeg, &d.width, &d.height);
  if (rgb.empty()) return std::nullopt;
  const size_t n = size_t(d.width) * d.height;
  // Opaque alpha unless JPEG3, whose inflated alpha plane must hold exactly one byte per pixel.
  Bytes alphaBytes(n, 255);
  if (code == swf::kTagDefineBitsJPEG3) {
    alphaBytes = Inflate(&body[end], body.size() - end, n);
    if (alphaBytes.size() != n) return std::nullopt;
  }
  for (size_t i = 0; i < n; ++i) {
    d.pixels.push_back(uint32_t{alphaBytes[i]} << 24 | uint32_t{rgb[i * 3]} << 16 |
                       uint32_t{rgb[i * 3 + 1]} << 8 | rgb[i * 3 + 2]);
  }
  return d;
}

}  // namespace testing_support
