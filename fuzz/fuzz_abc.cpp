// Reads arbitrary bytes as ActionScript 3 byte code and rewrites every string value, once
// in place where it can be and once through new pool entries; a rewritten file must read
// back faithfully with its values where they were put. The same bytes then go through the
// walk as the body of a DoABC tag, with every hook answering.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>

#include "fuzz/FuzzHooks.h"
#include "movie/AbcFile.h"
#include "movie/CSwfProcessor.h"
#include "swf/Data.h"
#include "swf/Errors.h"
#include "swf/TagBase.h"
#include "swf/TagCode.h"

namespace {

void Rewrite(const movie::AbcFile& abc, movie::AbcFile::Repoint mode) {
  std::map<uint32_t, std::string> changes;
  for (const uint32_t index : abc.ValueStrings()) {
    changes.emplace(index, std::string(abc.String(index)) + "-fuzz");
  }
  const char* fault = nullptr;
  const auto out = abc.Rewrite(changes, mode, &fault);
  if (!out) return;
  const movie::AbcFile again(*out);
  if (!again.Faithful()) std::abort();
  for (const uint32_t index : again.ValueStrings()) {
    const std::string_view text = again.String(index);
    if (text.size() < 5 || text.substr(text.size() - 5) != "-fuzz") std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  const movie::AbcFile abc(bytes);
  Rewrite(abc, movie::AbcFile::Repoint::kWhenShared);
  Rewrite(abc, movie::AbcFile::Repoint::kAlways);

  CSwfProcessor processor;
  fuzzing::Answers answers;
  fuzzing::InstallHooks(processor, answers);
  try {
    swf::Data tags;
    swf::WriteTagHeader(tags, swf::kTagDoABCDefine, static_cast<uint32_t>(size));
    tags.AppendBytes(data, size);
    swf::WriteTagHeader(tags, swf::kTagEnd, 0);
    swf::Data movie;
    constexpr uint32_t kHeaderSize = 13;  // signature, version, length, rectangle, rate, count
    movie.AppendBytes("FWS", 3);
    movie.AppendByte(10);
    movie.AppendU32(kHeaderSize + tags.ByteSize());
    movie.AppendByte(0);       // frame rectangle: 5-bit field size 0, no coordinates
    movie.AppendU16(24 << 8);  // 24 frames per second
    movie.AppendU16(1);
    movie.AppendData(tags);
    if (processor.LoadMovieFromMemory(movie.Bytes(), 0) == 1) processor.SaveToMemory(0);
  } catch (const swf::Error&) {
  }
  return 0;
}
