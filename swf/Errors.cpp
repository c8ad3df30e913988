#include "swf/Errors.h"

namespace swf {

const char* ErrorMessage(int code) noexcept {
  switch (code) {
    case kErrOpenMovie: return "Cannot open movie file.";
    case kErrReadHeader: return "Cannot read movie header.";
    case kErrBadHeader: return "Bad movie header.";
    case kErrBadSize: return "Bad movie size.";
    case kErrOpenWrite: return "Cannot open movie to write.";
    case kErrOutOfMemory: return "Out of memory.";
    case kErrCorrupted: return "Movie corrupted.";
    case kErrLoadFont: return "Cannot load font.";
    case kErrInvalidFile: return "Invalid file.";
    default: return "Unknown Error";
  }
}

const char* Error::what() const noexcept { return ErrorMessage(code_); }

void Raise(int code) { throw Error(code); }

}  // namespace swf
