#include "swf/Compression.h"

#include <zlib.h>

namespace swf {

bool CompressZlib(std::span<const uint8_t> input, Data& out) {
  MemoryManager scratch;
  uLongf capacity = compressBound(static_cast<uLong>(input.size()));
  auto* block = static_cast<Bytef*>(scratch.AllocateBlock(capacity, "compressed movie buffer"));
  const int status = compress2(block, &capacity, input.data(), static_cast<uLong>(input.size()),
                               Z_DEFAULT_COMPRESSION);
  if (status != Z_OK) return false;
  out.AppendBytes(block, capacity);
  return true;
}

}  // namespace swf
