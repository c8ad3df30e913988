/*
 * Builds a movie's header report from the processor's fields: a three-letter signature chosen by
 * compression, then version, length, frame count, rate and bounds as named values in a fixed
 * order.
 */
#include "movie/MovieInfo.h"

#include "movie/CSwfProcessor.h"

namespace movie {

MovieInfo InfoOf(const CSwfProcessor& processor) {
  // Zlib gives CWS, LZMA gives ZWS, and any other compression gives FWS.
  const char* signature = processor.compression == swf::Compression::kZlib   ? "CWS"
                          : processor.compression == swf::Compression::kLzma ? "ZWS"
                                                                              : "FWS";
  // The length passes through uint32_t before it widens to int64_t, so its reported value is never
  // negative.
  return {signature,
          {{"version", processor.version},
           {"length", static_cast<uint32_t>(processor.movieLength)},
           {"frameCount", processor.frameCount},
           {"frameRate", processor.frameRate},
           {"xmin", processor.xmin},
           {"xmax", processor.xmax},
           {"ymin", processor.ymin},
           {"ymax", processor.ymax}}};
}

}  // namespace movie
