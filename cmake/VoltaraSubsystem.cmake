# voltara_subsystem(<target> <folder> [DEPS libs...] [EXCLUDE files...])
# Builds every .cpp (and its .h/.ui) below <folder> into a static library. The calls of the project's
# CMakeLists.txt are the one list of the libraries: scripts/check-layering.sh reads the same calls for
# the folders and the declared DEPS. A library's folder never lies inside another library's folder, so
# every source file belongs to exactly one library.
function(voltara_subsystem target folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  get_property(known GLOBAL PROPERTY VOLTARA_SUBSYSTEM_FOLDERS)
  foreach(other ${known})
    if(folder MATCHES "^${other}/" OR other MATCHES "^${folder}/" OR other STREQUAL folder)
      message(FATAL_ERROR "voltara_subsystem(${target} ${folder}): overlaps the library folder ${other}/")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VOLTARA_SUBSYSTEM_FOLDERS ${folder})
  set(dir ${CMAKE_SOURCE_DIR}/${folder})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${dir}/${ex})
  endforeach()
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  add_library(${target} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} Qt6::Core)
  target_compile_definitions(${target} PUBLIC
    VOLTARA_VERSION="${PROJECT_VERSION}"
    VOLTARA_HELP_URL="${VOLTARA_HELP_URL}"
    VOLTARA_SUPPORT_URL="${VOLTARA_SUPPORT_URL}"
    VOLTARA_RATING_URL="${VOLTARA_RATING_URL}"
    VOLTARA_FAQ_URL="${VOLTARA_FAQ_URL}"
    VOLTARA_FAN_URL="${VOLTARA_FAN_URL}"
    VOLTARA_SOCIAL_URL="${VOLTARA_SOCIAL_URL}"
    VOLTARA_MAKER_URL="${VOLTARA_MAKER_URL}")
endfunction()
