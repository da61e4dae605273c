# vorn_embed(TARGET NAMESPACE ENTRIES...): compiles files into TARGET, a static library
# exposing vorn::<NAMESPACE>::Files(), a lookup table path -> bytes. Each entry is
# "path|absolute file", path being the key the program looks the file up by.
set(VORN_EMBED_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/embed_generate.cmake)

# vorn_embed_folder(OUTVAR ROOT [PREFIX]): entries for every file under ROOT, keyed by
# PREFIX followed by the path relative to ROOT.
function(vorn_embed_folder outvar root)
  set(prefix "${ARGV2}")
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${root}/*)
  set(entries)
  foreach(path IN LISTS files)
    file(RELATIVE_PATH rel ${root} ${path})
    get_filename_component(base ${path} NAME)
    if(base MATCHES "^\\.")
      continue()
    endif()
    list(APPEND entries "${prefix}${rel}|${path}")
  endforeach()
  set(${outvar} ${entries} PARENT_SCOPE)
endfunction()

function(vorn_embed target ns)
  set(entries ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.cpp)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_files.txt)
  set(depends)
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^[^|]*\\|" "" path "${entry}")
    list(APPEND depends ${path})
  endforeach()
  string(REPLACE ";" "\n" listing "${entries}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${listing}\n" @ONLY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNS=${ns} -DLIST=${list_file} -P ${VORN_EMBED_GENERATOR}
    DEPENDS ${depends} ${list_file} ${VORN_EMBED_GENERATOR}
    COMMENT "Embedding ${ns} files"
    VERBATIM)
  add_library(${target} STATIC ${out})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
