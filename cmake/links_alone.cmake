# zorvane_check_links_alone(<library>): a layer links on its own. Its objects are linked into
# a shared library of their own with -Wl,--no-undefined, against the library's declared
# dependencies only, so a call into a layer above it (the shell, the program, the embedded
# settings) fails the build with an undefined reference instead of linking by luck. Part of
# the default build, not of the app's: scripts/run does not wait for it.
function(zorvane_check_links_alone library)
  # The fuzzer's sanitizer runtime is linked into executables only.
  if(ZORVANE_FUZZ)
    return()
  endif()
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  set(check ${library}_links_alone)
  add_library(${check} SHARED $<TARGET_OBJECTS:${library}>)
  target_link_libraries(${check} PRIVATE ${library})
  target_link_options(${check} PRIVATE -Wl,--no-undefined)
  set_target_properties(${check} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/layer-checks")
endfunction()
