// Writes the demo movie: make-sample OUT.swf
#include <cstdio>

#include "examples/SampleMovie.h"

// Exit status 2 means wrong usage. An empty movie, which the builder returns when saving fails, is
// treated like a failed write.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample OUT.swf\n");
    return 2;
  }
  const auto movie = examples::BuildSampleMovie();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || movie.empty() || std::fwrite(movie.data(), 1, movie.size(), f) != movie.size()) {
    std::fprintf(stderr, "make-sample: cannot write %s\n", argv[1]);
    if (f) std::fclose(f);
    return 1;
  }
  // The exit status depends on fclose, because buffered bytes may only reach the file there.
  return std::fclose(f) == 0 ? 0 : 1;
}
