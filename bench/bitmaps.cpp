// Bitmap replacement against the libraries alone, measured side by side in one run:
//   (1) a movie's 1000 x 1000 bitmap replaced from a 1000 x 1000 PNG, loaded and saved,
//       against libpng decoding the file and libdeflate compressing its pixels;
//   (2) the same from a JPEG, against libjpeg decoding and re-encoding it;
//   (3) our GIF decoder against giflib on GIFs made here and on tests/data/gif;
//   (4) the peak memory of replacing a bitmap from a 4000 x 4000 PNG.
//
//   bitmaps [--runs N]
//
// Each time is the best of N runs (default 7).
#include <gif_lib.h>
#include <libdeflate.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>  // before jpeglib.h
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Data.h"
#include "swf/GifDecoder.h"
#include "swf/TagBase.h"
#include "swf/TagCode.h"
#include "swf/TagFlags.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kQuality = 90;

// A photo-like RGB picture: smooth waves with a little noise, so that neither compressor
// finds it trivial.
Bytes Picture(int width, int height) {
  Bytes rgb(size_t(width) * height * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245 + 12345;
      const int noise = int(seed >> 28) - 8;
      uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
      p[0] = uint8_t(std::clamp(int(128 + 100 * std::sin(x / 37.0)) + noise, 0, 255));
      p[1] = uint8_t(std::clamp(int(128 + 100 * std::cos(y / 53.0)) + noise, 0, 255));
      p[2] = uint8_t(std::clamp((x + y) / 8 % 256 + noise, 0, 255));
    }
  }
  return rgb;
}

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

Bytes EncodePng(int width, int height, const Bytes& rgb) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(&rgb[size_t(y) * width * 3]));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes EncodeJpeg(int width, int height, const uint8_t* rgb) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb) + size_t{cinfo.next_scanline} * width * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              std::streamsize(bytes.size()));
}

// A plain movie holding one DefineBitsLossless of the given size.
Bytes MovieWithBitmap(int width, int height) {
  swf::Data tags;
  swf::Data body;
  body.AppendU16(1);
  body.AppendByte(swf::BitmapFormat::kRgb32);
  body.AppendU16(uint16_t(width));
  body.AppendU16(uint16_t(height));
  const uint8_t empty[] = {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
  body.AppendBytes(empty, sizeof empty);
  swf::WriteTagHeader(tags, swf::kTagDefineBitsLossless, body.ByteSize(), true);
  tags.AppendData(body);
  swf::WriteTagHeader(tags, swf::kTagShowFrame, 0);
  swf::WriteTagHeader(tags, swf::kTagEnd, 0);
  const auto t = tags.Bytes();
  // FWS, version 10, frame 0..20 x 0..20 twips (6-bit fields), 24 fps, 1 frame.
  const uint8_t header[] = {'F', 'W', 'S', 10, 0, 0, 0, 0, 0x30, 0x14, 0x00, 0xA0, 0x00, 24, 1, 0};
  Bytes movie(sizeof header + t.size());
  std::memcpy(movie.data(), header, sizeof header);
  std::memcpy(movie.data() + sizeof header, t.data(), t.size());
  const auto n = uint32_t(movie.size());
  std::memcpy(&movie[4], &n, 4);
  return movie;
}

struct Answer {
  std::string image;
};

int32_t ReplaceImage(uint16_t, CString& image, CString&, int32_t* quality, int32_t*, void* context) {
  image = static_cast<Answer*>(context)->image.c_str();
  *quality = kQuality;
  return 1;
}

// Loads the movie replacing its bitmap from `file` and saves it (plain, so only the bitmap
// is compressed); the saved size. `loaded` runs between the load and the save.
size_t Replace(const Bytes& movie, const std::string& file,
               const std::function<void()>& loaded = {}) {
  Answer answer{file};
  CSwfProcessor p;
  p.HookImage = ReplaceImage;
  p.hookContext = &answer;
  p.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk);
  if (loaded) loaded();
  return p.SaveToMemory(0).size();
}

// libpng decodes to 32-bit pixels, libdeflate compresses them at the movie writer's level.
size_t PngAlone(const std::string& file) {
  const Bytes bytes = ReadFile(file);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&image, bytes.data(), bytes.size());
  image.format = PNG_FORMAT_ARGB;
  Bytes pixels(PNG_IMAGE_SIZE(image));
  png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  Bytes out(libdeflate_zlib_compress_bound(c, pixels.size()));
  const size_t n = libdeflate_zlib_compress(c, pixels.data(), pixels.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  return n;
}

// libjpeg decodes to RGB and encodes it again at the same quality.
size_t JpegAlone(const std::string& file) {
  const Bytes bytes = ReadFile(file);
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  const int w = int(cinfo.output_width), h = int(cinfo.output_height);
  Bytes rgb(size_t(w) * h * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &rgb[size_t{cinfo.output_scanline} * w * 3];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return EncodeJpeg(w, h, rgb.data()).size();
}

struct GifSource {
  const Bytes* bytes;
  size_t pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int length) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min<size_t>(size_t(length), s->bytes->size() - s->pos);
  std::memcpy(out, s->bytes->data() + s->pos, n);
  s->pos += n;
  return int(n);
}

size_t GiflibDecode(const Bytes& file) {
  GifSource source{&file, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GifRead, &error);
  if (!gif) return 0;
  DGifSlurp(gif);
  size_t pixels = 0;
  for (int i = 0; i < gif->ImageCount; ++i) {
    pixels += size_t(gif->SavedImages[i].ImageDesc.Width) * gif->SavedImages[i].ImageDesc.Height;
  }
  DGifCloseFile(gif, &error);
  return pixels;
}

size_t OurDecode(const Bytes& file) {
  const auto result = swf::DecodeGif(file);
  size_t pixels = 0;
  if (const auto* gif = std::get_if<swf::GifFile>(&result)) {
    for (const auto& block : gif->blocks) {
      if (const auto* image = std::get_if<swf::GifImage>(&block.content)) {
        pixels += image->Pixels().size();
      }
    }
  }
  return pixels;
}

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// A 1000 x 1000 GIF of the picture quantised to `bits` per pixel.
Bytes MakeGif(const Bytes& rgb, int width, int height, int bits, bool interlaced) {
  const int colors = 1 << bits;
  std::vector<GifColorType> map(colors);
  for (int i = 0; i < colors; ++i) map[i] = {uint8_t(i * 255 / (colors - 1)), uint8_t(i), 128};
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  ColorMapObject* cmap = GifMakeMapObject(colors, map.data());
  EGifPutScreenDesc(gif, width, height, bits, 0, cmap);
  EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
  std::vector<GifPixelType> line(width);
  // Interlaced files carry their rows in pass order; the content does not matter here.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      line[x] = GifPixelType(rgb[(size_t(y) * width + x) * 3] >> (8 - bits));
    }
    EGifPutLine(gif, line.data(), width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(cmap);
  return out;
}

// Best time of `runs` of each function, interleaved so that both see the same machine.
std::pair<double, double> SideBySide(int runs, const std::function<void()>& ours,
                                     const std::function<void()>& theirs) {
  double best[2] = {1e30, 1e30};
  for (int r = 0; r < runs; ++r) {
    for (int which = 0; which < 2; ++which) {
      const auto start = Clock::now();
      (which == 0 ? ours : theirs)();
      best[which] = std::min(best[which], std::chrono::duration<double>(Clock::now() - start).count());
    }
  }
  return {best[0], best[1]};
}

// Peak resident memory added by one replacement, in a child so nothing else counts: up to
// the end of the load (file, decoded and scaled pictures) and in all (the save adds the
// compressed bitmap, the movie's buffers and the copy SaveToMemory returns).
std::pair<double, double> PeakMb(const Bytes& movie, const std::string& file) {
  int fds[2];
  if (pipe(fds) != 0) return {-1, -1};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long base = bench::StatusKb("VmRSS:");
    double mb[2];
    Replace(movie, file, [&] { mb[0] = (bench::StatusKb("VmHWM:") - base) / 1024.0; });
    mb[1] = (bench::StatusKb("VmHWM:") - base) / 1024.0;
    if (write(fds[1], mb, sizeof mb) != sizeof mb) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  double mb[2] = {-1, -1};
  if (read(fds[0], mb, sizeof mb) != sizeof mb) mb[0] = mb[1] = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return {mb[0], mb[1]};
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::RunsOption(argc, argv, 1, 7);
  const auto dir = std::filesystem::temp_directory_path() / "tallis-bench-bitmaps";
  std::filesystem::create_directories(dir);

  constexpr int kSide = 1000;
  const Bytes rgb = Picture(kSide, kSide);
  const std::string png = (dir / "picture.png").string();
  const std::string jpeg = (dir / "picture.jpg").string();
  WriteFile(png, EncodePng(kSide, kSide, rgb));
  WriteFile(jpeg, EncodeJpeg(kSide, kSide, rgb.data()));
  const Bytes movie = MovieWithBitmap(kSide, kSide);

  std::printf("bitmap replacement, %d x %d, best of %d runs\n", kSide, kSide, runs);
  auto [ourPng, libPng] = SideBySide(runs, [&] { Replace(movie, png); }, [&] { PngAlone(png); });
  std::printf("  PNG : replace %.1f ms, libpng + libdeflate %.1f ms, ratio %.2f\n", ourPng * 1e3,
              libPng * 1e3, ourPng / libPng);
  auto [ourJpeg, libJpeg] =
      SideBySide(runs, [&] { Replace(movie, jpeg); }, [&] { JpegAlone(jpeg); });
  std::printf("  JPEG: replace %.1f ms, libjpeg decode + encode %.1f ms, ratio %.2f\n",
              ourJpeg * 1e3, libJpeg * 1e3, ourJpeg / libJpeg);

  // GIFs: large ones made here, and the test samples (each decoded many times over).
  std::vector<std::pair<std::string, Bytes>> large = {
      {"8-bit", MakeGif(rgb, kSide, kSide, 8, false)},
      {"4-bit", MakeGif(rgb, kSide, kSide, 4, false)},
      {"1-bit", MakeGif(rgb, kSide, kSide, 1, false)},
      {"8-bit interlaced", MakeGif(rgb, kSide, kSide, 8, true)},
  };
  std::printf("GIF decoding (giflib time / ours: at least 0.8 wanted)\n");
  for (const auto& [name, file] : large) {
    if (OurDecode(file) != GiflibDecode(file)) std::printf("  %s: pixel counts differ!\n", name.c_str());
    auto [ours, theirs] = SideBySide(runs, [&] { OurDecode(file); }, [&] { GiflibDecode(file); });
    std::printf("  %-17s ours %.2f ms, giflib %.2f ms, speed %.2f x giflib's\n", name.c_str(),
                ours * 1e3, theirs * 1e3, theirs / ours);
  }
  std::vector<Bytes> samples;
  const auto sampleDir = std::filesystem::path(TALLIS_SOURCE_DIR) / "tests/data/gif";
  for (const auto& entry : std::filesystem::directory_iterator(sampleDir)) {
    const auto name = entry.path().filename().string();
    if (entry.path().extension() == ".gif" && !name.starts_with("truncated")) {
      samples.push_back(ReadFile(entry.path()));
    }
  }
  auto [ours, theirs] = SideBySide(
      runs, [&] { for (int i = 0; i < 200; ++i) for (const Bytes& s : samples) OurDecode(s); },
      [&] { for (int i = 0; i < 200; ++i) for (const Bytes& s : samples) GiflibDecode(s); });
  std::printf("  tests/data/gif    ours %.2f ms, giflib %.2f ms, speed %.2f x giflib's (%zu files x 200)\n",
              ours * 1e3, theirs * 1e3, theirs / ours, samples.size());

  // Peak memory: a 4000 x 4000 PNG into a bitmap of the same size, and into one of half
  // the size (which adds the scaled copy).
  constexpr int kLarge = 4000;
  const std::string largePng = (dir / "large.png").string();
  WriteFile(largePng, EncodePng(kLarge, kLarge, Picture(kLarge, kLarge)));
  const double pictureMb = kLarge * double(kLarge) * 4 / (1 << 20);
  std::printf("peak memory replacing from a %d x %d PNG (%.1f MB file; pixels %.1f MB)\n", kLarge,
              kLarge, std::filesystem::file_size(largePng) / double(1 << 20), pictureMb);
  for (const int side : {kLarge, kLarge / 2}) {
    const auto [load, total] = PeakMb(MovieWithBitmap(side, side), largePng);
    std::printf("  into a %d x %d bitmap: %.1f MB by the end of the load (%.2f x the decoded "
                "pixels), %.1f MB with the save\n",
                side, side, load, load / pictureMb, total);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
