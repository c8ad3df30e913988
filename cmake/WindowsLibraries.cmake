# Libraries of the Windows build: the static ones scripts/build-mingw-deps cross-compiled
# (found through the toolchain's root path), the system's import libraries, and the
# header-only libraries of the command line taken from the native Debian packages.
set(TALLIS_PLATFORM_LIBRARIES "")
function(tallis_windows_library name header library)
  find_path(${name}_INCLUDE_DIR ${header} PATH_SUFFIXES freetype2 REQUIRED)
  find_library(${name}_LIBRARY NAMES ${library} REQUIRED)
  add_library(tallis::${name} STATIC IMPORTED)
  set_target_properties(tallis::${name} PROPERTIES IMPORTED_LOCATION ${${name}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${${name}_INCLUDE_DIR})
  set(TALLIS_PLATFORM_LIBRARIES ${TALLIS_PLATFORM_LIBRARIES} tallis::${name} PARENT_SCOPE)
endfunction()
tallis_windows_library(freetype ft2build.h libfreetype.a)
tallis_windows_library(png png.h libpng16.a)
tallis_windows_library(jpeg jpeglib.h libjpeg.a)
tallis_windows_library(deflate libdeflate.h libdeflate.a)
tallis_windows_library(lzma lzma.h liblzma.a)
tallis_windows_library(zlib zlib.h libz.a)
# The static liblzma must not be imported from a DLL.
set_target_properties(tallis::lzma PROPERTIES INTERFACE_COMPILE_DEFINITIONS LZMA_API_STATIC)
list(APPEND TALLIS_PLATFORM_LIBRARIES ole32 oleaut32 uuid advapi32 shell32 user32)

# GCC 12 warns falsely about overlapping copies in its own string concatenation when it
# inlines it at -O3 (GCC bug 105329): silenced here, where only the cross compiler sees it.
add_compile_options(-Wno-restrict)

# Everything linked in statically: the DLL and the command line need nothing beside them.
add_link_options(-static -static-libgcc -static-libstdc++)
# The C99 printf, which knows %zu, instead of the system library's.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=1)

# CLI11 and nlohmann/json are headers only: their native copies serve, through a folder that
# holds nothing else (the native include folder would shadow the MinGW headers).
set(cli_headers ${CMAKE_BINARY_DIR}/cli-headers)
file(MAKE_DIRECTORY ${cli_headers})
foreach(folder CLI nlohmann)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${cli_headers}/${folder} SYMBOLIC)
endforeach()
add_library(tallis_cli_headers INTERFACE)
target_include_directories(tallis_cli_headers INTERFACE ${cli_headers})
set(TALLIS_JSON_LIBRARY tallis_cli_headers)
