# zorvane_add_app(<target> <settings folder>): the program built from one settings folder.
# The folder's documents, icon and asset bundle, and the page scripts, are compiled into a
# generated source file that is regenerated whenever any of them changes.
set(ZORVANE_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed.py")
set(ZORVANE_EMBED_HELPER "${CMAKE_CURRENT_LIST_DIR}/app_files.py")

function(zorvane_add_app target settings_dir)
  get_filename_component(settings_dir "${settings_dir}" ABSOLUTE)
  file(GLOB_RECURSE settings_files CONFIGURE_DEPENDS "${settings_dir}/*")
  file(GLOB page_scripts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/page-scripts/*.js"
    "${CMAKE_SOURCE_DIR}/page-scripts/*.json")
  # The asset bundle lives wherever shell.json's dist_dir points; embed.py lists it.
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${ZORVANE_EMBED_SCRIPT}" --list-deps "${settings_dir}"
    OUTPUT_VARIABLE dist_files OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE list_result)
  if(NOT list_result EQUAL 0)
    message(FATAL_ERROR "Cannot read the settings folder ${settings_dir}")
  endif()
  string(REPLACE "\n" ";" dist_files "${dist_files}")
  # Reconfigure when files are added to or removed from the asset bundle.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${settings_dir}/shell.json")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_settings.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${Python3_EXECUTABLE}" "${ZORVANE_EMBED_SCRIPT}" "${settings_dir}"
            "${CMAKE_SOURCE_DIR}/page-scripts" "${out}"
    DEPENDS "${ZORVANE_EMBED_SCRIPT}" "${ZORVANE_EMBED_HELPER}" ${settings_files} ${page_scripts} ${dist_files}
    COMMENT "Embedding settings from ${settings_dir}"
    VERBATIM)
  add_executable(${target} "${CMAKE_SOURCE_DIR}/src/main/main.cpp" "${out}")
  target_link_libraries(${target} PRIVATE zorvane_program)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  if(TARGET zorvane-webext)
    add_dependencies(${target} zorvane-webext)
  endif()
endfunction()
