/*
 * Converts between Python str and the component's UTF-16 text, going through UTF-8 in each
 * direction.
 */
#include "python/PythonText.h"

#include "platform/Encoding.h"

namespace py = pybind11;

std::u16string ToUtf16(py::handle text) {
  Py_ssize_t size = 0;
  // The UTF-8 buffer belongs to the str object and lives as long as it does. Encoding fails for
  // lone surrogates.
  const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (!utf8) throw py::error_already_set();
  // Python's own encoder has checked the text, so this cannot fail.
  return platform::Utf8ToUtf16Lenient(std::string_view(utf8, static_cast<size_t>(size)));
}

py::str FromUtf16(std::u16string_view text) { return FromUtf8(platform::Utf16ToUtf8(text)); }

py::str FromUtf8(std::string_view text) {
  PyObject* out = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (!out) throw py::error_already_set();
  // PyUnicode_DecodeUTF8 returns a new reference, which the py::str takes over.
  return py::reinterpret_steal<py::str>(out);
}
