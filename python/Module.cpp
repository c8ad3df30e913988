// The extension module tallis._tallis: the component's main object, its data proxies and
// its rules sink for Python. The package tallis re-exports it and adds the Pythonic layer.
#include <pybind11/pybind11.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/CRulesSink.h"
#include "host/CTallis.h"
#include "host/RulesFile.h"
#include "host/SubstitutionRules.h"
#include "host/tallis.h"
#include "movie/CSwfProcessor.h"
#include "movie/MovieInfo.h"
#include "platform/ComPtr.h"
#include "platform/Encoding.h"
#include "python/ProxyObject.h"
#include "python/PythonSink.h"
#include "python/PythonText.h"
#include "swf/Errors.h"

namespace py = pybind11;
using platform::BStr;
using platform::ComPtr;

namespace {

// Set once when the module initializes. RaiseError borrows it both to build the instance and as
// the type of the pending exception.
PyObject* errorType = nullptr;  // tallis.Error

// Raises tallis.Error: str() is the message with its detail, as the command line shows it.
[[noreturn]] void RaiseError(std::optional<int> code, const std::string& message,
                             const std::string& detail, HRESULT hr, py::handle cause = {}) {
  // Builds the exception with its display text as the only argument. The structured fields are
  // then attached as attributes, so callers can test code or hresult without parsing the text.
  py::object error = py::reinterpret_borrow<py::object>(errorType)(
      FromUtf8(swf::DescribeError(message, detail)));
  error.attr("code") = code ? py::object(py::int_(*code)) : py::object(py::none());
  error.attr("message") = FromUtf8(message);
  error.attr("detail") = FromUtf8(detail);
  // Cast to uint32_t so Python sees the unsigned form: E_FAIL reads as 0x80004005, not as a
  // negative number.
  error.attr("hresult") = py::int_(static_cast<uint32_t>(hr));
  // PyException_SetCause steals a reference, hence the inc_ref. The sink's exception becomes
  // __cause__ of the error.
  if (cause) PyException_SetCause(error.ptr(), cause.inc_ref().ptr());
  // Setting the error and then throwing error_already_set hands this exact object to Python,
  // instead of letting pybind11 translate a C++ exception.
  PyErr_SetObject(errorType, error.ptr());
  throw py::error_already_set();
}

[[noreturn]] void RaiseCode(int code, const std::string& detail) {
  // Used for the component's own numbered errors. The message comes from the code, and the hresult
  // is the DISP_E_EXCEPTION that component failures carry.
  RaiseError(code, swf::ErrorMessage(code), detail, DISP_E_EXCEPTION);
}

// What a failed call left on this thread, taken on that thread before anything else runs.
struct CallFailure {
  HRESULT hr;
  std::string message;
  std::string detail;
};

// Error text is taken only for DISP_E_EXCEPTION, and only when GetErrorInfo returns exactly S_OK,
// because S_FALSE (no error info) would also pass SUCCEEDED. Any other case leaves message empty,
// which RaiseFailure turns into a generic text.
CallFailure TakeFailure(HRESULT hr) {
  CallFailure failure{hr, {}, {}};
  ComPtr<IErrorInfo> info;
  BStr description;
  if (hr == DISP_E_EXCEPTION && GetErrorInfo(0, info.Put()) == S_OK && info &&
      SUCCEEDED(info->GetDescription(description.Put()))) {
    failure.message = platform::Utf16ToUtf8(description.View());
    failure.detail = TallisErrorDetail();
  }
  return failure;
}

[[noreturn]] void RaiseFailure(const CallFailure& failure, py::handle cause) {
  // The two results that map to built-in Python exceptions are checked first: E_INVALIDARG becomes
  // ValueError and E_OUTOFMEMORY becomes MemoryError. Neither carries the sink's exception as a
  // cause.
  if (failure.hr == E_INVALIDARG) throw py::value_error("the component refused the value");
  if (failure.hr == E_OUTOFMEMORY) throw std::bad_alloc();
  if (failure.message.empty()) {
    char text[32];
    // For example, E_NOTIMPL gives "failed (0x80004001)": 19 characters and the terminator fit
    // easily in 32 bytes.
    std::snprintf(text, sizeof text, "failed (0x%08X)", static_cast<unsigned>(failure.hr));
    RaiseError(std::nullopt, text, {}, failure.hr, cause);
  }
  std::optional<int> code;
  // Recovers the numeric code by comparing the message with every code's message from
  // kErrOpenMovie to kErrInvalidFile. A message that matches none of them leaves code as None. If
  // two codes shared a message, the later one would win.
  for (int c = swf::kErrOpenMovie; c <= swf::kErrInvalidFile; ++c) {
    if (failure.message == swf::ErrorMessage(c)) code = c;
  }
  RaiseError(code, failure.message, failure.detail, failure.hr, cause);
}

enum class PathRole { kMovie, kOutput, kFile };

// The component error that a bad path reports depends on what the path is for: a movie to read, a
// file to write, or any other input file.
int OpenCode(PathRole role) {
  switch (role) {
    case PathRole::kMovie: return swf::kErrOpenMovie;
    case PathRole::kOutput: return swf::kErrOpenWrite;
    case PathRole::kFile: break;
  }
  return swf::kErrInvalidFile;
}

// A host string the caller owns, length-prefixed as automation strings are.
BStr MakeBstr(const std::u16string& text) {
  // Copies by length, so the text may hold any character. A null result means the allocation
  // failed.
  BSTR made = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!made) throw std::bad_alloc();
  return BStr::Attach(made);
}

// A path as the component takes it. str, bytes and os.PathLike are paths; the component
// names files in UTF-8, so a name that is not UTF-8 (or holds a zero) cannot reach it.
std::u16string PathArgument(py::handle value, const char* what, PathRole role) {
  // Checked before PyOS_FSPath so that the message names the argument.
  if (value.is_none()) throw py::type_error(std::string(what) + " must be a path, not None");
  // Returns a new reference to a str or bytes for str, bytes and os.PathLike values, and raises
  // TypeError for anything else.
  PyObject* raw = PyOS_FSPath(value.ptr());
  if (!raw) throw py::error_already_set();
  const py::object path = py::reinterpret_steal<py::object>(raw);
  std::string utf8;
  if (PyBytes_Check(path.ptr())) {
    // Bytes are taken as they stand. Their UTF-8 check happens in Utf8ToUtf16 below.
    utf8 = path.cast<py::bytes>();
  } else {
    Py_ssize_t size = 0;
    // Fails for a str holding lone surrogates, as names decoded from non-UTF-8 bytes with
    // surrogateescape do. The Python error is cleared so that the component's error replaces it.
    const char* text = PyUnicode_AsUTF8AndSize(path.ptr(), &size);
    if (!text) {
      PyErr_Clear();
      RaiseCode(OpenCode(role), std::string(what) + ": the name is not valid UTF-8");
    }
    utf8.assign(text, static_cast<size_t>(size));
  }
  // An embedded zero would cut the name short once it is used as a C string, so a different file
  // would be named.
  if (utf8.find('\0') != std::string::npos) {
    RaiseCode(OpenCode(role), std::string(what) + ": the name holds a zero character");
  }
  auto wide = platform::Utf8ToUtf16(utf8);
  if (!wide) RaiseCode(OpenCode(role), std::string(what) + ": the name is not valid UTF-8");
  return *wide;
}

// A movie named by a path or given as bytes. The component reads movies by path, so bytes
// go through an anonymous file in memory that lives as long as this object.
class MovieArgument {
 public:
  // Bytes, bytearray and memoryview values become an in-memory file, and that file's /proc/self/fd
  // path is handed on. Anything else goes through PathArgument as a movie path.
  MovieArgument(py::handle value, const char* what) {
    if (PyBytes_Check(value.ptr()) || PyByteArray_Check(value.ptr()) ||
        PyMemoryView_Check(value.ptr())) {
      // bytes() of a bytearray or memoryview: a contiguous copy that cannot change under us.
      PyObject* raw = PyBytes_FromObject(value.ptr());
      if (!raw) throw py::error_already_set();
      const py::bytes data = py::reinterpret_steal<py::bytes>(raw);
      // The /proc/self/fd path stays usable only while fd_ is open, which is why this object owns
      // the descriptor. MFD_CLOEXEC keeps the descriptor out of child processes.
      fd_ = memfd_create("tallis-movie", MFD_CLOEXEC);
      if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "memfd_create");
      const char* bytes = PyBytes_AS_STRING(data.ptr());
      size_t left = static_cast<size_t>(PyBytes_GET_SIZE(data.ptr()));
      // write may take fewer bytes than asked. The loop advances by what was written and retries
      // after EINTR.
      while (left) {
        const ssize_t written = write(fd_, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        // A zero return counts as failure too, so the loop cannot spin without progress.
        if (written <= 0) {
          const int error = errno;
          close(fd_);  // the destructor does not run for a constructor that throws
          throw std::system_error(error, std::generic_category(), "write");
        }
        bytes += written;
        left -= static_cast<size_t>(written);
      }
      // For example, descriptor 5 gives the name /proc/self/fd/5, which the component opens like
      // any file.
      const std::string name = "/proc/self/fd/" + std::to_string(fd_);
      // The name is ASCII, so it widens to UTF-16 character by character.
      path_ = MakeBstr(std::u16string(name.begin(), name.end()));
    } else {
      path_ = MakeBstr(PathArgument(value, what, PathRole::kMovie));
    }
  }
  // Not copyable, because a copy would close the same descriptor a second time.
  MovieArgument(const MovieArgument&) = delete;
  MovieArgument& operator=(const MovieArgument&) = delete;
  ~MovieArgument() {
    if (fd_ >= 0) close(fd_);
  }

  // Borrowed from path_. It is valid only while this object lives, so callers keep the object
  // alive across the component call.
  BSTR Path() const { return path_.Get(); }

 private:
  BStr path_;
  // Stays -1 for a path argument, when there is nothing to close.
  int fd_ = -1;
};

// Rules for the rules sink, parsed by the reader `tallis apply` uses. A recorder is the rules
// of `tallis list`: it answers only OnBeforeSubText, so texts are offered run by run, and
// keeps every event it sees.
struct RulesObject {
  SubstitutionRules rules;
  // Set only by recorder(). Connect then attaches a listener that appends each event to records.
  bool recording = false;
  // Filled by operations on any thread (a recorder may serve several objects), taken by
  // Python; the lock is never held while waiting for the interpreter lock.
  std::mutex recordsLock;
  // take swaps the whole vector out under recordsLock.
  std::vector<EventRecord> records;
};

// The Python face of one component object.
class TallisObject {
 public:
  // If the component cannot be created, or its event connection point cannot be found, the
  // constructor throws bad_alloc, which Python sees as MemoryError.
  TallisObject() {
    if (FAILED(CreateTallis(tallis_.Put()))) throw std::bad_alloc();
    ComPtr<IConnectionPointContainer> container;
    if (FAILED(tallis_.As(IID_IConnectionPointContainer, container)) ||
        FAILED(container->FindConnectionPoint(DIID__ITallisEvents, point_.Put()))) {
      throw std::bad_alloc();
    }
  }
  TallisObject(const TallisObject&) = delete;
  TallisObject& operator=(const TallisObject&) = delete;
  ~TallisObject() {
    // The component goes first: its sinks may still name the rules.
    point_.Reset();
    tallis_.Reset();
  }

  // Runs `call` (which returns an HRESULT) on the component without the interpreter lock
  // and raises its failure. An operation that is not nested in another one's event also
  // raises the first exception its Python sinks raised.
  template <typename Call>
  void Run(Call&& call) {
    // Failures are captured while the lock is held but raised only after the interpreter lock is
    // back, because building Python exceptions needs that lock.
    std::optional<CallFailure> failure;
    py::object sinkError;
    {
      py::gil_scoped_release unlocked;
      // Recursive: a sink may read a property while its event's operation holds the lock.
      std::lock_guard<std::recursive_mutex> guard(lock_);
      // depth_ counts nested Run calls made by sinks on this thread while lock_ is held. Only the
      // outermost call (depth 0 to 1) collects the sink error, so a sink that reads a property
      // during load cannot take the exception meant for load.
      const bool outer = depth_++ == 0;
      const HRESULT hr = call();
      // Taken at once, before anything else on this thread can replace the error info.
      if (FAILED(hr)) failure = TakeFailure(hr);
      // Moving a handle touches no reference count, so it is safe without the lock.
      if (outer) sinkError = std::move(failures_->first);
      --depth_;
    }
    // A component failure takes precedence, and the sink's exception becomes its cause.
    if (failure) RaiseFailure(*failure, sinkError);
    if (sinkError) {
      // Raises the sink's own exception object, with its own type, so Python sees exactly what the
      // sink raised.
      PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(sinkError.ptr())), sinkError.ptr());
      throw py::error_already_set();
    }
  }

  // Calls a getter through a member pointer. The value is returned only when Run did not raise.
  template <typename T>
  T Get(HRESULT (STDMETHODCALLTYPE ITallis::*get)(T*)) {
    T value{};
    Run([&] { return (tallis_.Get()->*get)(&value); });
    return value;
  }
  template <typename T>
  void Put(HRESULT (STDMETHODCALLTYPE ITallis::*put)(T), T value) {
    Run([&] { return (tallis_.Get()->*put)(value); });
  }

  // A Rules object gets the component's native rules sink. Any other object is wrapped by
  // PythonSink, which shares failures_ so that Run can report what the sink raised.
  DWORD Connect(py::object sink) {
    ComPtr<IDispatch> adapter;
    std::shared_ptr<RulesObject> rules;
    if (py::isinstance<RulesObject>(sink)) {
      rules = sink.cast<std::shared_ptr<RulesObject>>();
      CRulesSink::Listener listener;
      // A rules object that is not recording gets an empty listener.
      if (rules->recording) {
        listener = [recorder = rules.get()](const EventRecord& r) {
          const std::lock_guard<std::mutex> guard(recorder->recordsLock);
          recorder->records.push_back(r);
        };
      }
      if (FAILED(CRulesSink::CreateInstance(rules->rules, std::move(listener), adapter.Put()))) {
        throw std::bad_alloc();
      }
    } else {
      adapter = PythonSink::Create(std::move(sink), failures_);
    }
    DWORD cookie = 0;
    // Advise runs through Run, so a refused connection raises like any other component failure.
    Run([&] { return point_->Advise(adapter.Get(), &cookie); });
    // Rules live as long as the component that may still call on them.
    if (rules) keptRules_.push_back(std::move(rules));
    return cookie;
  }

  // Does not go through Run: any Unadvise failure becomes a ValueError naming the cookie, not a
  // tallis.Error.
  void Disconnect(DWORD cookie) {
    HRESULT hr = S_OK;
    {
      // The interpreter lock is released before lock_ is taken, the same order Run uses. Otherwise
      // this thread could wait on lock_ while an operation holding lock_ waits for the interpreter
      // lock in a sink.
      py::gil_scoped_release unlocked;
      std::lock_guard<std::recursive_mutex> guard(lock_);
      hr = point_->Unadvise(cookie);
    }
    if (FAILED(hr)) throw py::value_error("no sink is connected with cookie " + std::to_string(cookie));
  }

  // Lets the binding lambdas call ITallis methods directly, as in self->load(...).
  ITallis* operator->() const { return tallis_.Get(); }

 private:
  std::vector<std::shared_ptr<RulesObject>> keptRules_;  // destroyed after the component
  ComPtr<ITallis> tallis_;
  ComPtr<IConnectionPoint> point_;
  // Shared with every PythonSink that this object creates.
  std::shared_ptr<SinkFailures> failures_ = std::make_shared<SinkFailures>();
  std::recursive_mutex lock_;
  // Changed only while lock_ is held.
  int depth_ = 0;
};

// Each property keeps its type: string as str, int64_t as int, and the remaining alternative as
// bool.
py::dict EventDict(const EventRecord& record) {
  py::dict out;
  out["event"] = FromUtf8(record.event);
  for (const auto& [name, value] : record.properties) {
    py::object v;
    if (const auto* text = std::get_if<std::string>(&value)) {
      v = FromUtf8(*text);
    } else if (const auto* number = std::get_if<int64_t>(&value)) {
      v = py::int_(*number);
    } else {
      v = py::bool_(std::get<bool>(value));
    }
    out[FromUtf8(name)] = v;
  }
  return out;
}

// The header fields `tallis info` prints, under the same names.
py::dict Info(py::handle movie) {
  // Walks the movie with CSwfProcessor directly, without a component object.
  CSwfProcessor processor;
  std::optional<swf::Error> failure;
  int walked = 0;
  {
    // Built before the interpreter lock is released, because it reads Python objects. Its scope
    // closes any in-memory file as soon as the walk ends.
    const MovieArgument source(movie, "movie");
    const std::string path = platform::Utf16ToUtf8(std::u16string_view(source.Path()));
    py::gil_scoped_release unlocked;
    try {
      walked = processor.LoadMovie(path.c_str(), CSwfProcessor::kModeWalk);
    } catch (const swf::Error& e) {
      // swf::Error is kept and raised only after the interpreter lock is back.
      failure = e;
    }
  }
  if (failure) RaiseCode(failure->Code(), failure->Detail());
  // A walk result of zero means the file ended before its declared length, which is reported as
  // kErrBadSize.
  if (walked == 0) RaiseCode(swf::kErrBadSize, "the file is shorter than its declared length");
  const movie::MovieInfo info = movie::InfoOf(processor);
  py::dict j;
  j["signature"] = info.signature;
  for (const auto& [name, value] : info.fields) j[name] = value;
  return j;
}

// The readers report a problem as text. Non-empty text becomes a ValueError; empty text means the
// rules were filled in place.
std::shared_ptr<RulesObject> RulesFrom(const std::string& problem,
                                       std::shared_ptr<RulesObject> rules) {
  if (!problem.empty()) throw py::value_error(problem);
  return rules;
}

py::list MemberNames(std::span<const platform::DispMember> members) {
  py::list out;
  for (const auto& m : members) out.append(FromUtf16(m.name));
  return out;
}

}  // namespace

// errorType is created first, so every binding registered after it can raise tallis.Error.
PYBIND11_MODULE(_tallis, m) {
  m.doc() = "The tallis component for Python: the main object, its data proxies and rules.";

  // The dotted name makes the exception's __module__ "tallis", matching the package that
  // re-exports it.
  errorType = PyErr_NewExceptionWithDoc(
      "tallis.Error",
      "A failure the component reported. `code` is the component's error code (0 to 8, or "
      "None for \"No movie loaded!\" and the like), `message` the component's message "
      "(\"Cannot open movie file.\"), `detail` where it happened, `hresult` the automation "
      "result.",
      PyExc_Exception, nullptr);
  if (!errorType) throw py::error_already_set();
  m.add_object("Error", py::handle(errorType));

  BindProxies(m);

  py::class_<RulesObject, std::shared_ptr<RulesObject>>(
      m, "Rules",
      "Substitution rules in the vocabulary of `tallis apply`, answered by the component's "
      "rules sink. Connect them to a Tallis like a sink.")
      .def(py::init([](const std::string& json, const std::string& folder) {
             // Created first so that the reader fills rules->rules in place.
             auto rules = std::make_shared<RulesObject>();
             return RulesFrom(ReadRulesText(json, folder, rules->rules), rules);
           }),
           py::arg("json"), py::arg("folder") = "",
           "Rules from JSON text; relative image, Mask and Mp3File paths are taken from "
           "`folder`. ValueError names what is wrong.")
      .def_static(
          "from_file",
          [](py::handle path) {
            // The path is checked and converted like any other file argument, then turned back
            // into UTF-8 for the reader.
            const std::u16string wide = PathArgument(path, "rules", PathRole::kFile);
            auto rules = std::make_shared<RulesObject>();
            return RulesFrom(ReadRulesFile(platform::Utf16ToUtf8(wide), rules->rules), rules);
          },
          py::arg("path"),
          "Rules from a JSON file; relative file paths are taken from the file's folder.")
      .def_static(
          "recorder",
          [] {
            auto rules = std::make_shared<RulesObject>();
            // An empty rule on OnBeforeSubText is the only answer the recorder gives.
            rules->rules.Add("OnBeforeSubText", Rule{});
            rules->recording = true;
            return rules;
          },
          "Rules that answer only OnBeforeSubText and record every event, as `tallis list`.")
      .def(
          "take",
          [](RulesObject& self) {
            // The swap keeps the lock short and leaves an empty vector for the component's
            // threads. The dicts are built after the lock is dropped, since the interpreter lock
            // is held here.
            std::vector<EventRecord> taken;
            {
              const std::lock_guard<std::mutex> guard(self.recordsLock);
              taken.swap(self.records);
            }
            py::list out;
            for (const EventRecord& r : taken) out.append(EventDict(r));
            return out;
          },
          "The events recorded since the last take, as dicts.");

  using T = TallisObject;
  py::class_<T> tallis(m, "Tallis",
                "The component's main object (ITallis). Connect sinks, load a movie (events "
                "reach the sinks while it loads), change it, save it.\n\n"
                "The interpreter lock is released while the component works, so Tallis "
                "objects in several threads work in parallel. An exception raised by a sink "
                "does not stop the walk: the sink counts as failing, the walk goes on, and the "
                "operation raises the first such exception when it returns (the movie stays "
                "loaded).");
  tallis.def(py::init<>())
      .def(
          "connect", [](T& self, py::object sink) { return self.Connect(std::move(sink)); },
          py::arg("sink"),
          "Connects an event sink and returns its cookie. A sink is an object with methods "
          "named after the events (OnSubActionGetUrl(self, p) ...), any subset of them, or "
          "a Rules object. Sinks are called in the order they were connected, all with the "
          "same proxy. Raises TypeError for None, a class, or an object without events.")
      .def("disconnect", &T::Disconnect, py::arg("cookie"),
           "Disconnects the sink with this cookie; ValueError when there is none.")
      .def(
          "load",
          [](T& self, py::handle movie) {
            // source outlives Run, so an in-memory movie stays open while the component reads it.
            MovieArgument source(movie, "movie");
            self.Run([&] { return self->load(source.Path()); });
          },
          py::arg("movie"),
          "Loads a movie (path or bytes), firing the substitution events to the sinks. "
          "On failure the movie stays loaded as far as it was read.")
      .def(
          "save",
          [](T& self, py::handle movie, LONG bCompress) {
            // Converted before Run, so a bad path raises without touching the component.
            const BStr path = MakeBstr(PathArgument(movie, "movie", PathRole::kOutput));
            self.Run([&] { return self->save(path.Get(), bCompress); });
          },
          py::arg("movie"), py::arg("bCompress") = 1,
          "Writes the movie to a file, compressed unless bCompress is 0.")
      .def(
          "save2",
          [](T& self, bool bCompress) {
            platform::Variant saved;
            self.Run([&] {
              return self->save2(bCompress ? VARIANT_TRUE : VARIANT_FALSE, saved.Ptr());
            });
            const VARIANT& v = saved.Get();
            // Any result other than a non-null byte array is reported as MemoryError.
            if (v.vt != (VT_ARRAY | VT_UI1) || !v.parray) throw std::bad_alloc();
            void* data = nullptr;
            if (FAILED(SafeArrayAccessData(v.parray, &data))) throw std::bad_alloc();
            // Copies the first dimension's cElements bytes while the data is locked, and unlocks
            // only after the copy.
            py::bytes out(static_cast<const char*>(data), v.parray->rgsabound[0].cElements);
            SafeArrayUnaccessData(v.parray);
            return out;
          },
          py::arg("bCompress") = true, "The movie as bytes, compressed unless bCompress is False.")
      .def(
          "SetSoundStream",
          [](T& self, py::handle mp3, LONG lStartFrame, LONG bAll) {
            const BStr path = MakeBstr(PathArgument(mp3, "mp3", PathRole::kFile));
            self.Run([&] { return self->SetSoundStream(path.Get(), lStartFrame, bAll); });
          },
          py::arg("mp3"), py::arg("lStartFrame"), py::arg("bAll") = 0,
          "Lays an MP3 file over the loaded movie as a streaming sound from frame "
          "lStartFrame (1 is the first); bAll repeats it to the last frame.")
      .def(
          "ReplaceImage",
          [](T& self, py::handle movie, uint16_t id, py::handle image, LONG noscale) {
            // Both arguments are checked before Run. The movie is read through source.Path(), as
            // in load.
            MovieArgument source(movie, "movie");
            const BStr picture = MakeBstr(PathArgument(image, "image", PathRole::kFile));
            self.Run(
                [&] { return self->ReplaceImage(source.Path(), id, picture.Get(), noscale); });
          },
          py::arg("movie"), py::arg("id"), py::arg("image"), py::arg("noscale") = 0,
          "Loads a movie (path or bytes) replacing the bitmap with character id `id` "
          "(0 to 65535) by an image file (JPEG, PNG or GIF).")
      .def(
          "ReplaceImage2",
          [](T& self, py::handle movie, py::handle inputfile, LONG noscale) {
            MovieArgument source(movie, "movie");
            const BStr list = MakeBstr(PathArgument(inputfile, "inputfile", PathRole::kFile));
            self.Run([&] { return self->ReplaceImage2(source.Path(), list.Get(), noscale); });
          },
          py::arg("movie"), py::arg("inputfile"), py::arg("noscale") = 0,
          "Loads a movie (path or bytes) replacing the bitmaps a list file names (lines of "
          "a character id and an image path).");


  // The properties of ITallis under their interface names.
#define TALLIS_LONG_PROPERTY(name, doc)                                                   \
  tallis.def_property(                                                                   \
      #name, [](T& self) { return self.Get(&ITallis::get_##name); },                      \
      [](T& self, LONG value) { self.Put(&ITallis::put_##name, value); }, doc);
// Every property below goes through Get or Put, and so through Run. A component failure raises
// tallis.Error, and a refused value (E_INVALIDARG) raises ValueError.
#define TALLIS_LONG_READONLY(name, doc) \
  tallis.def_property_readonly(#name, [](T& self) { return self.Get(&ITallis::get_##name); }, doc);
// Any value other than VARIANT_FALSE reads as True. Writes send only VARIANT_TRUE or
// VARIANT_FALSE.
#define TALLIS_BOOL_PROPERTY(name, doc)                                                    \
  tallis.def_property(                                                                    \
      #name, [](T& self) { return self.Get(&ITallis::get_##name) != VARIANT_FALSE; },      \
      [](T& self, bool value) {                                                           \
        self.Put(&ITallis::put_##name, value ? VARIANT_TRUE : VARIANT_FALSE);             \
      },                                                                                  \
      doc);
  TALLIS_LONG_PROPERTY(_x, "Left edge of the frame in twips; -1 without a movie.")
  TALLIS_LONG_PROPERTY(_y, "Top edge of the frame in twips; -1 without a movie.")
  TALLIS_LONG_PROPERTY(_width, "Frame width in twips; 0 without a movie.")
  TALLIS_LONG_PROPERTY(_height, "Frame height in twips; 0 without a movie.")
  TALLIS_LONG_READONLY(ver, "The movie's version; -1 without a movie.")
  TALLIS_LONG_PROPERTY(frameRate, "Whole frames per second; -1 without a movie.")
  TALLIS_LONG_READONLY(frameCount, "The movie's frame count; -1 without a movie.")
  TALLIS_LONG_READONLY(size, "The uncompressed file length the header declares.")
  TALLIS_BOOL_PROPERTY(GetExportTable,
                       "Read the export table at load, so OnSubSound shows ExportName. "
                       "Default False.")
  TALLIS_LONG_PROPERTY(width, "The same as _width.")
  TALLIS_LONG_PROPERTY(height, "The same as _height.")
  TALLIS_LONG_PROPERTY(x, "The same as _x.")
  TALLIS_LONG_PROPERTY(y, "The same as _y.")
  tallis.def_property(
      "Banner",
      [](T& self) {
        // The getter hands over a string that the caller owns. Attach makes path free it when path
        // goes out of scope.
        const BStr path = BStr::Attach(self.Get(&ITallis::get_Banner));
        return FromUtf16(path.View());
      },
      [](T& self, py::handle path) {
        // The banner path is checked like any other input file.
        const BStr wide = MakeBstr(PathArgument(path, "Banner", PathRole::kFile));
        self.Put(&ITallis::put_Banner, wide.Get());
      },
      "Path of a banner image (BMP or JPEG) laid in front of each movie loaded next; "
      "empty for none.");
  tallis.def_property(
      "BannerScale", [](T& self) { return self.Get(&ITallis::get_BannerScale); },
      [](T& self, double value) { self.Put(&ITallis::put_BannerScale, value); },
      "Scale of the banner image; default 1.0.");
  TALLIS_LONG_PROPERTY(BannerMask, "Banner colour shown transparent as 0x00RRGGBB; -1: none.")
  TALLIS_LONG_PROPERTY(BannerAlpha, "Banner opacity, 0 to 255; default 255.")
  TALLIS_BOOL_PROPERTY(Lzma, "Compressed saves write the LZMA form (ZWS). Default False.")
  TALLIS_LONG_PROPERTY(MaxMovieSize,
                       "The largest uncompressed movie load accepts, in bytes (default "
                       "256 MiB); ValueError below 21.")
#undef TALLIS_LONG_PROPERTY
#undef TALLIS_LONG_READONLY
#undef TALLIS_BOOL_PROPERTY

  m.def("info", &Info, py::arg("movie"),
        "The header fields of a movie (path or bytes) as `tallis info` prints them.");
  m.def("_members", [] { return MemberNames(CTallis::Members()); },
        "The names of ITallis's dispatch members, for tests.");
  m.def(
      "_events",
      [] {
        py::list out;
        // Each entry is a tuple of the event's name and its list of property names.
        for (const EventInfo& e : TallisEvents()) {
          py::list properties;
          for (const EventProperty& p : e.properties) properties.append(FromUtf8(p.name));
          out.append(py::make_tuple(FromUtf8(e.name), properties));
        }
        return out;
      },
      "The events with their proxies' property names, for tests.");
}
