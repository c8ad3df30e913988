// Round-trip throughput: the no-op load and compressed save through the movie processor,
// against the floor of the same work done by zlib alone and by libdeflate alone; then the
// processor's read and write speed with zlib (CWS) and with LZMA (ZWS) side by side.
//
//   roundtrip DIR [--runs N]
//
// Rates are in MB/s of uncompressed movie bytes; each figure is the best of N runs.
#include <libdeflate.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "movie/CSwfProcessor.h"
#include "swf/Errors.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// One input movie; uncompressed is the length its header declares, which includes the 8 header
// bytes and feeds the total behind every rate.
struct Movie {
  std::string name;
  Bytes file;
  size_t uncompressed = 0;
};

// Bytes 4 to 7 of the header hold the file length little-endian; bytes 10 27 00 00 give 10000. The
// file must hold at least 8 bytes.
uint32_t DeclaredLength(const Bytes& f) {
  return f[4] | f[5] << 8 | f[6] << 16 | uint32_t(f[7]) << 24;
}

// Collects every .swf under dir that the processor loads in mode 0, keeping the raw file bytes for
// each pass to reload.
std::vector<Movie> LoadDirectory(const std::filesystem::path& dir) {
  std::vector<Movie> movies;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".swf") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    Movie m{entry.path().string(), Bytes(std::istreambuf_iterator<char>(in), {}), 0};
    // Only movies that the processor loads take part, so all three do the same work; the
    // zlib and libdeflate floors know no LZMA.
    if (!m.file.empty() && m.file[0] == 'Z') continue;
    try {
      CSwfProcessor p;
      // The size test comes first so DeclaredLength never reads a short file; a load that does not
      // return 1, or that throws, drops the movie.
      if (m.file.size() < 8 || p.LoadMovieFromMemory(m.file, 0) != 1) continue;
    } catch (const swf::Error&) {
      continue;
    }
    m.uncompressed = DeclaredLength(m.file);
    movies.push_back(std::move(m));
  }
  return movies;
}

double Seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Load and save of each movie with nothing changed; the output sizes are summed and returned so
// the work has a visible result.
size_t ProcessorRun(const std::vector<Movie>& movies) {
  size_t out = 0;
  for (const auto& m : movies) {
    CSwfProcessor p;
    p.LoadMovieFromMemory(m.file, 0);
    out += p.SaveToMemory(1).size();
  }
  return out;
}

// For each movie: inflate a CWS body, or copy an FWS body clipped to both sizes, into a buffer of
// the declared length, copy it once more and deflate it at zlib's default level, counting 8 header
// bytes per output.
size_t ZlibFloor(const std::vector<Movie>& movies) {
  size_t out = 0;
  for (const auto& m : movies) {
    Bytes plain(m.uncompressed);
    uLongf n = plain.size() - 8;
    if (m.file[0] == 'C') {
      // uncompress sets n to the bytes it produced, so a body shorter than declared is compressed
      // at its real size.
      uncompress(plain.data() + 8, &n, m.file.data() + 8, m.file.size() - 8);
    } else {
      n = std::min<size_t>(n, m.file.size() - 8);
      std::memcpy(plain.data() + 8, m.file.data() + 8, n);
    }
    Bytes copy(plain.begin(), plain.begin() + 8 + static_cast<long>(n));
    // compressBound gives room for the worst case; compress2 then overwrites packed with the size
    // it used.
    uLongf packed = compressBound(n);
    Bytes result(packed + 8);
    compress2(result.data() + 8, &packed, copy.data() + 8, n, Z_DEFAULT_COMPRESSION);
    out += packed + 8;
  }
  return out;
}

// The same work with libdeflate at level 6, one compressor and one decompressor reused for all
// movies.
size_t DeflateFloor(const std::vector<Movie>& movies) {
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  size_t out = 0;
  for (const auto& m : movies) {
    Bytes plain(m.uncompressed);
    size_t n = plain.size() - 8;
    if (m.file[0] == 'C') {
      // The last argument receives the number of bytes actually inflated, which replaces the
      // declared size in n.
      libdeflate_zlib_decompress_ex(d, m.file.data() + 8, m.file.size() - 8, plain.data() + 8,
                                    n, nullptr, &n);
    } else {
      n = std::min<size_t>(n, m.file.size() - 8);
      std::memcpy(plain.data() + 8, m.file.data() + 8, n);
    }
    Bytes copy(plain.begin(), plain.begin() + 8 + static_cast<long>(n));
    Bytes result(libdeflate_zlib_compress_bound(c, n) + 8);
    out += 8 + libdeflate_zlib_compress(c, copy.data() + 8, n, result.data() + 8,
                                        result.size() - 8);
  }
  libdeflate_free_compressor(c);
  libdeflate_free_decompressor(d);
  return out;
}

// Calls run over the movies runs times and turns the fastest time into MB/s of bytes: 50,000,000
// bytes in 0.25 s gives 200. out keeps the result of the last run.
template <typename F>
double BestRate(F run, const std::vector<Movie>& movies, size_t bytes, int runs, size_t& out) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    out = run(movies);
    best = std::min(best, Seconds(start));
  }
  return bytes / 1e6 / best;
}

// Read and write rates of the processor for one compression: the movies saved in that form
// once, then loaded (read) and saved (write) over and over.
struct CodecRates {
  // Both rates are MB/s of the original uncompressed bytes, so the two codecs are measured against
  // the same total.
  double read = 0;
  double write = 0;
  size_t bytes = 0;  // total size of the saved movies
};

// Saves every movie once in the compress form; the loaded processors stay alive in models so the
// write pass only saves again, while the read pass loads the saved files into fresh processors.
CodecRates MeasureCodec(const std::vector<Movie>& movies, int compress, size_t total, int runs) {
  std::vector<Bytes> saved;
  std::vector<std::unique_ptr<CSwfProcessor>> models;
  for (const auto& m : movies) {
    models.push_back(std::make_unique<CSwfProcessor>());
    models.back()->LoadMovieFromMemory(m.file, 0);
    saved.push_back(models.back()->SaveToMemory(compress));
  }
  CodecRates rates;
  for (const auto& s : saved) rates.bytes += s.size();
  size_t out = 0;
  rates.write = BestRate(
      [&](const std::vector<Movie>&) {
        size_t n = 0;
        for (auto& p : models) n += p->SaveToMemory(compress).size();
        return n;
      },
      movies, total, runs, out);
  rates.read = BestRate(
      [&](const std::vector<Movie>&) {
        size_t n = 0;
        for (const auto& s : saved) {
          CSwfProcessor p;
          n += p.LoadMovieFromMemory(s, 0);
        }
        return n;
      },
      movies, total, runs, out);
  return rates;
}

// Peak resident memory added by one round trip, measured in a child so nothing else counts.
double PeakMultiple(const Movie& m) {
  // The child resets its peak, runs one load and save, and sends (peak − start) resident KiB ×
  // 1024 ÷ uncompressed bytes through the pipe; 10240 KiB over a 5,000,000-byte movie gives about
  // 2.1.
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // resets the peak to now
    const long base = bench::StatusKb("VmRSS:");
    {
      CSwfProcessor p;
      p.LoadMovieFromMemory(m.file, 0);
      p.SaveToMemory(1);
    }
    const long peak = bench::StatusKb("VmHWM:");
    const double multiple = (peak - base) * 1024.0 / static_cast<double>(m.uncompressed);
    // _exit ends the child without running exit handlers or flushing stdio buffers inherited from
    // the parent.
    if (write(pipeFd[1], &multiple, sizeof multiple) != sizeof multiple) _exit(1);
    _exit(0);
  }
  close(pipeFd[1]);
  double multiple = -1;
  // A short read, including a child that exited without writing, leaves the result at -1.
  if (read(pipeFd[0], &multiple, sizeof multiple) != sizeof multiple) multiple = -1;
  close(pipeFd[0]);
  waitpid(pid, nullptr, 0);
  return multiple;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: roundtrip DIR [--runs N]\n");
    return 2;
  }
  // Default of five runs; options are read from argv[2] on, after DIR.
  const int runs = bench::RunsOption(argc, argv, 2, 5);
  const auto movies = LoadDirectory(argv[1]);
  if (movies.empty()) {
    std::fprintf(stderr, "roundtrip: no loadable movies in %s\n", argv[1]);
    return 1;
  }
  size_t total = 0;
  size_t input = 0;
  // total is the uncompressed size behind every rate; input is the size of the files as read.
  for (const auto& m : movies) total += m.uncompressed, input += m.file.size();

  size_t outA = 0, outB = 0, outC = 0;
  // All three rates divide the same total by their best time, so they compare directly.
  const double a = BestRate(ProcessorRun, movies, total, runs, outA);
  const double b = BestRate(ZlibFloor, movies, total, runs, outB);
  const double c = BestRate(DeflateFloor, movies, total, runs, outC);

  // The movie with the largest declared size is the one measured for peak memory.
  const auto largest = std::max_element(movies.begin(), movies.end(), [](auto& x, auto& y) {
    return x.uncompressed < y.uncompressed;
  });
  std::printf("movies: %zu, uncompressed %.1f MB, files %.1f MB, best of %d runs\n",
              movies.size(), total / 1e6, input / 1e6, runs);
  std::printf("(a) processor round trip   %8.1f MB/s  output %zu bytes\n", a, outA);
  std::printf("(b) zlib floor             %8.1f MB/s  output %zu bytes\n", b, outB);
  std::printf("(c) libdeflate floor       %8.1f MB/s  output %zu bytes\n", c, outC);
  // A ratio below 1 means the processor round trip is slower than that floor.
  std::printf("(a)/(b) = %.2f   (a)/(c) = %.2f\n", a / b, a / c);
  const CodecRates zlibRates = MeasureCodec(movies, CSwfProcessor::kSaveZlib, total, runs);
  const CodecRates lzmaRates = MeasureCodec(movies, CSwfProcessor::kSaveLzma, total, runs);
  std::printf("processor read (load)  zlib %8.1f MB/s   LZMA %8.1f MB/s\n", zlibRates.read,
              lzmaRates.read);
  std::printf("processor write (save) zlib %8.1f MB/s   LZMA %8.1f MB/s\n", zlibRates.write,
              lzmaRates.write);
  std::printf("saved size             zlib %8.1f MB     LZMA %8.1f MB\n", zlibRates.bytes / 1e6,
              lzmaRates.bytes / 1e6);
  std::printf("peak memory of the largest movie (%zu bytes): %.2f x its uncompressed size\n",
              largest->uncompressed, PeakMultiple(*largest));
  return 0;
}
