// Format checking for the component's printf-style functions. They format with the C99
// printf everywhere (MinGW's own, not the Windows runtime's), which GCC calls gnu_printf there.
#pragma once

#ifdef __MINGW32__
#define TALLIS_PRINTF_FORMAT(string, first) __attribute__((__format__(gnu_printf, string, first)))
#else
#define TALLIS_PRINTF_FORMAT(string, first) __attribute__((__format__(printf, string, first)))
#endif
