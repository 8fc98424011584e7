# Warnings are errors for every target of ours.
function(tessivar_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow=local -Wnon-virtual-dtor)
  # GCC 12 at -O3 reports the standard library's own `"text" + std::string` as an
  # overlapping copy; the report is false, and later releases no longer make it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
