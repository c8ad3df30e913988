// Text between Python and the component: Python strings are Unicode, the component's host
// strings UTF-16.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <string_view>

// Raises UnicodeEncodeError for a string with lone surrogates, which UTF-16 cannot carry
// to the component intact.
std::u16string ToUtf16(pybind11::handle text);
pybind11::str FromUtf16(std::u16string_view text);
// Malformed UTF-8 shows as U+FFFD, as `tallis list` prints it.
pybind11::str FromUtf8(std::string_view text);
