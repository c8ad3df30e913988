// The ActionScript 3 byte code of a DoABC tag (an abcFile), read far enough to know which
// strings of its constant pool are values (pushed strings, optional parameters' defaults,
// slots' and constants' initial values) and which are names, and written back with
// values changed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "movie/AbcCode.h"
#include "movie/ByteReader.h"

namespace movie {

class AbcFile {
 public:
  // How a changed value reaches its uses.
  enum class Repoint {
    kWhenShared,  // the pool entry is replaced unless something else uses it as well
    kAlways,      // every changed value gets a new entry (checks the re-encoding)
  };

  // Reads `abc`, which must outlive the object. Bad input never throws: the file is then
  // not faithful, and Fault() tells the first problem. What was read before it still counts.
  explicit AbcFile(std::span<const uint8_t> abc);

  // Every part was read and every method body decoded: the uses found are all there are.
  bool Faithful() const { return fault_ == nullptr; }
  const char* Fault() const { return fault_ ? fault_ : ""; }

  // Pool indexes of the strings used as values, ascending.
  const std::vector<uint32_t>& ValueStrings() const { return values_; }
  // The pool string at `index` (1 up to the pool's count), as stored (UTF-8).
  std::string_view String(uint32_t index) const;
  // Whether the entry is used as anything but a value (a name, a namespace, metadata...).
  bool UsedAsName(uint32_t index) const;

  // The file with each value of `changes` (pool index, new text) written in; an entry
  // that is also a name keeps its text for the names and the value gets a new entry, whose
  // uses are repointed. Empty optional (and `fault` set) when the file is not faithful or a
  // method body cannot be re-encoded.
  std::optional<std::vector<uint8_t>> Rewrite(const std::map<uint32_t, std::string>& changes,
                                              Repoint mode, const char** fault) const;

 private:
  enum Use : uint8_t { kValue = 1, kName = 2 };
  // A value's index in the file outside code: where its u30 stands.
  struct ValueField {
    uint32_t string;
    uint32_t start;
    uint32_t end;
  };
  struct Body {
    uint32_t codeLengthAt;  // the code's length field
    uint32_t codeStart;
    uint32_t codeEnd;
    uint32_t exceptionsEnd;  // after the exception table
    bool pushesStrings;
  };

  void Read();
  void ReadConstantPool(ByteReader& reader);
  void ReadMethod(ByteReader& reader);
  void ReadMetadata(ByteReader& reader);
  void ReadInstance(ByteReader& reader);
  void ReadTraits(ByteReader& reader);
  void ReadBody(ByteReader& reader);
  // Counts `index` as a string use of `kind`; an index past the pool is a fault.
  void NoteString(uint32_t index, Use kind);
  // A value of `kind` at an index read from [start, end): a string one is noted.
  void NoteValue(uint32_t index, uint8_t kind, size_t start, size_t end);
  // A count of entries at least `minSize` bytes each; a fault when they cannot fit.
  bool FitCount(const ByteReader& reader, uint64_t count, size_t minSize);
  void Fail(const char* why) {
    if (!fault_) fault_ = why;
  }

  std::span<const uint8_t> abc_;
  const char* fault_ = nullptr;
  uint32_t poolStart_ = 0;  // the string count
  uint32_t poolEnd_ = 0;
  std::vector<uint32_t> entryStart_;  // of each string entry from index 1, and the end
  std::vector<std::string_view> strings_;  // index 0 is the empty "any" name
  std::vector<uint8_t> uses_;
  std::vector<uint32_t> values_;
  std::vector<ValueField> fields_;
  std::vector<Body> bodies_;
  std::vector<AbcInstruction> scratch_;  // one body's instructions while reading
};

}  // namespace movie
