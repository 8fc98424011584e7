# Unity builds (CMAKE_UNITY_BUILD, on in the presets) compile a target's sources
# in batches, one translation unit each, which parses the heavy headers (JSON,
# GTK, GoogleTest) once a batch instead of once a source.

# A source included into a batch counts as a header to GCC, so every test
# fixture in an anonymous namespace would be reported; in a batch no other
# translation unit can see those types.
if(CMAKE_UNITY_BUILD)
  add_compile_options(-Wno-subobject-linkage)
endif()

# tessivar_own_units(target sources...): sources whose file-local names
# another source of their batch also uses stay translation units of their own.
function(tessivar_own_units target)
  list(TRANSFORM ARGN PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
