# Every header compiles on its own: one generated source per header includes
# it twice (the second time proves its include guard) and nothing else, and
# builds with the given libraries' include paths and definitions. A header
# that leans on what its includer happened to include first fails the build.
#   trellan_check_headers(<folder> <libraries>...)
function(trellan_check_headers folder)
  file(GLOB headers RELATIVE "${CMAKE_SOURCE_DIR}" CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h")
  if(NOT headers)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set(sources)
  foreach(header IN LISTS headers)
    string(MAKE_C_IDENTIFIER "${header}" name)
    set(source "${CMAKE_BINARY_DIR}/header_check/${name}.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "#include \"${header}\"\n#include \"${header}\"\n" @ONLY)
    list(APPEND sources "${source}")
  endforeach()
  add_library(header_check_${id} OBJECT ${sources})
  target_include_directories(header_check_${id} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/generated")
  target_link_libraries(header_check_${id} PRIVATE ${ARGN} trellan_warnings)
endfunction()
