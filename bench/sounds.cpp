// Laying a sound stream over a movie against reading the MP3 file alone, side by side in one
// run: a 10-minute 128 kbit/s 44100 Hz file (made here, frame headers and filler) over a
// 14,400-frame movie at 24 fps, then the peak memory of doing it.
//
//   sounds [--runs N]
//
// Each time is the best of N runs (default 7). The file is read from the page cache in both.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "movie/CSwfProcessor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

constexpr int kMinutes = 10;
constexpr int kMovieFrames = 14400;

// MPEG-1 layer 3 frames at 128 kbit/s and 44100 Hz: 417 bytes, one in three padded to 418,
// filled with bytes that never hold a header.
Bytes Mp3File(int seconds) {
  const int frames = seconds * 44100 / 1152;
  Bytes out;
  out.reserve(size_t(frames) * 418);
  for (int i = 0; i < frames; ++i) {
    const bool padded = i % 3 == 2;
    const uint8_t header[4] = {0xFF, 0xFB, uint8_t(padded ? 0x92 : 0x90), 0x44};
    out.insert(out.end(), header, header + 4);
    for (int k = 4; k < (padded ? 418 : 417); ++k) out.push_back(uint8_t((k * 31 + i) % 0xF0));
  }
  return out;
}

// A plain movie of `frames` frames at 24 fps, each moving a clip.
Bytes Movie(int frames) {
  Bytes tags;
  for (int i = 0; i < frames; ++i) {
    // PlaceObject2 (4 bytes): move, depth 1, an empty matrix.
    const uint8_t place[] = {0x84, 0x06, 0x05, 0x01, 0x00, 0x00};
    tags.insert(tags.end(), place, place + sizeof place);
    tags.insert(tags.end(), {0x40, 0x00});  // ShowFrame
  }
  tags.insert(tags.end(), {0x00, 0x00});  // End
  // FWS, version 10, frame 0..20 x 0..20 twips (6-bit fields), 24 fps.
  const uint8_t header[] = {'F', 'W', 'S', 10, 0, 0, 0, 0, 0x30, 0x14, 0x00, 0xA0, 0x00, 24,
                            uint8_t(frames), uint8_t(frames >> 8)};
  Bytes movie(header, header + sizeof header);
  movie.insert(movie.end(), tags.begin(), tags.end());
  const auto n = uint32_t(movie.size());
  std::memcpy(&movie[4], &n, 4);
  return movie;
}

// Reads the whole file in pieces of 64 KiB, as the stream reads it.
size_t ReadOnce(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<uint8_t> piece(size_t{64} << 10);
  size_t total = 0;
  for (size_t n; (n = std::fread(piece.data(), 1, piece.size(), f)) > 0;) total += n;
  std::fclose(f);
  return total;
}

// The movie loaded, the sound laid over it; `laid` runs after, and the time of the call alone
// is returned.
double Lay(const Bytes& movie, const std::string& mp3, const std::function<void(CSwfProcessor&)>& laid = {}) {
  CSwfProcessor p;
  p.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk);
  const auto start = Clock::now();
  if (p.SetSoundStream(mp3.c_str(), 1, 0) != 1) std::printf("  the sound was not laid in!\n");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (laid) laid(p);
  return seconds;
}

// Peak resident memory added in a child, in MB: after the load, after laying the sound, and
// after a plain save.
void PeakMb(const Bytes& movie, const std::string& mp3, double mb[3]) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    const long base = bench::StatusKb("VmRSS:");
    double out[3];
    CSwfProcessor p;
    p.LoadMovieFromMemory(movie, CSwfProcessor::kModeWalk);
    out[0] = (bench::StatusKb("VmHWM:") - base) / 1024.0;
    p.SetSoundStream(mp3.c_str(), 1, 0);
    out[1] = (bench::StatusKb("VmHWM:") - base) / 1024.0;
    p.SaveToMemory(0);
    out[2] = (bench::StatusKb("VmHWM:") - base) / 1024.0;
    if (write(fds[1], out, sizeof out) != sizeof out) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  if (read(fds[0], mb, 3 * sizeof(double)) != 3 * sizeof(double)) mb[0] = mb[1] = mb[2] = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = bench::RunsOption(argc, argv, 1, 7);
  const auto dir = std::filesystem::temp_directory_path() / "tallis-bench-sounds";
  std::filesystem::create_directories(dir);
  const std::string mp3 = (dir / "ten-minutes.mp3").string();
  {
    const Bytes file = Mp3File(kMinutes * 60);
    std::ofstream(mp3, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const double fileMb = std::filesystem::file_size(mp3) / double(1 << 20);
  const Bytes movie = Movie(kMovieFrames);

  // Measured first, while the heap holds nothing the timed runs left behind.
  double mb[3];
  PeakMb(movie, mp3, mb);

  double lay = 1e30, layAndSave = 1e30, read = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto start = Clock::now();
    ReadOnce(mp3);
    read = std::min(read, std::chrono::duration<double>(Clock::now() - start).count());
    lay = std::min(lay, Lay(movie, mp3));
    double saving = 0;
    const double laid = Lay(movie, mp3, [&](CSwfProcessor& p) {
      const auto s = Clock::now();
      p.SaveToMemory(0);
      saving = std::chrono::duration<double>(Clock::now() - s).count();
    });
    layAndSave = std::min(layAndSave, laid + saving);
  }
  std::printf("a %d-minute 128 kbit/s MP3 (%.1f MB) over a %d-frame movie, best of %d runs\n",
              kMinutes, fileMb, kMovieFrames, runs);
  std::printf("  read the file once    %7.1f ms\n", read * 1e3);
  std::printf("  SetSoundStream        %7.1f ms (%.1f x reading it)\n", lay * 1e3, lay / read);
  std::printf("  and a plain save      %7.1f ms (%.1f x reading it)\n", layAndSave * 1e3,
              layAndSave / read);
  std::printf("peak memory added: %.1f MB after the load, %.1f MB with the sound laid in "
              "(the blocks: %.2f x the file), %.1f MB with the save\n",
              mb[0], mb[1], (mb[1] - mb[0]) / fileMb, mb[2]);
  std::filesystem::remove_all(dir);
  return 0;
}
