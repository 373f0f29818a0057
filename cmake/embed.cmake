# zorvane_embed_settings(<output .cpp> <settings folder>): the generated source that carries one
# settings folder's documents, icon and asset bundle, and the page scripts, into a program.
# embed.py writes a depfile naming every file it read, so a change to any of them, or the
# removal of one, regenerates the source. A file added to the asset bundle is seen by the
# bundle's glob, checked on every build: CMake then runs again and rewrites the bundle's file
# list, on which the source depends.
#
# zorvane_add_app(<target> <settings folder>): the program built from one settings folder.
set(ZORVANE_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/embed.py")
set(ZORVANE_EMBED_HELPERS "${CMAKE_CURRENT_LIST_DIR}/app_files.py" "${CMAKE_CURRENT_LIST_DIR}/shell_settings.py"
  "${CMAKE_CURRENT_LIST_DIR}/app_names.py" "${CMAKE_CURRENT_LIST_DIR}/page_contract.py")
get_filename_component(ZORVANE_PAGE_SCRIPTS_DIR "${CMAKE_CURRENT_LIST_DIR}/../page-scripts" ABSOLUTE)

function(zorvane_embed_settings out settings_dir)
  get_filename_component(settings_dir "${settings_dir}" ABSOLUTE)
  # The asset bundle lives wherever shell.json's dist_dir points; embed.py names the folder.
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${ZORVANE_EMBED_SCRIPT}" --dist-dir "${settings_dir}"
    OUTPUT_VARIABLE dist_dir OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE dist_error RESULT_VARIABLE dist_result)
  if(NOT dist_result EQUAL 0)
    message(FATAL_ERROR "Cannot read the settings folder ${settings_dir}: ${dist_error}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${settings_dir}/shell.json"
    ${ZORVANE_EMBED_HELPERS})
  file(GLOB_RECURSE dist_files CONFIGURE_DEPENDS "${dist_dir}/*")
  file(GLOB_RECURSE settings_files CONFIGURE_DEPENDS "${settings_dir}/*")
  file(GLOB page_scripts CONFIGURE_DEPENDS "${ZORVANE_PAGE_SCRIPTS_DIR}/*")
  list(SORT dist_files)
  # Rewritten only when the list changes, so that an addition makes the source out of date.
  string(REPLACE ";" "\n" dist_list "${dist_files}")
  file(WRITE "${out}.bundle-files.new" "${dist_list}\n")
  configure_file("${out}.bundle-files.new" "${out}.bundle-files" COPYONLY)
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${Python3_EXECUTABLE}" "${ZORVANE_EMBED_SCRIPT}" "${settings_dir}"
            "${ZORVANE_PAGE_SCRIPTS_DIR}" "${out}" "${out}.d"
    DEPENDS "${ZORVANE_EMBED_SCRIPT}" ${ZORVANE_EMBED_HELPERS} "${out}.bundle-files"
            ${settings_files} ${page_scripts}
    DEPFILE "${out}.d"
    COMMENT "Embedding settings from ${settings_dir}"
    VERBATIM)
endfunction()

function(zorvane_add_app target settings_dir)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_settings.cpp")
  zorvane_embed_settings("${out}" "${settings_dir}")
  add_executable(${target} "${CMAKE_SOURCE_DIR}/src/program/main.cpp" "${out}")
  target_link_libraries(${target} PRIVATE zorvane_program)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
  add_dependencies(${target} zorvane-translations)
  if(TARGET zorvane-webext)
    add_dependencies(${target} zorvane-webext)
  endif()
endfunction()
