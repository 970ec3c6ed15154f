# The floors of the tree, checked on the #include lines of its sources:
#   cmake -DROOT=<source tree> -P Floors.cmake
# Fails, naming every file and line that breaks one, when
#   - an Open CASCADE header is included in src/ or tools/ outside src/host/cad,
#   - a Qt header is included in src/splinta,
#   - src/splinta includes anything of src/host, or src/host anything of src/splinta,
#   - src/splinta/settings includes a part of the module other than itself and geometry, or
#     climbs out of its folder with "../".
# Tests and benchmarks may use either side (they test them) and are not checked.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}/src")
  message(FATAL_ERROR "floors: ROOT must name a source tree with a src folder (got \"${ROOT}\")")
endif()

set(_sources "*.h;*.hh;*.hpp;*.hxx;*.c;*.cc;*.cpp;*.cxx;*.inl;*.ipp")
set(_broken 0)

# floor(NAME FOLDERS <folders> [EXCEPT <folder>] INCLUDES <regex> [UNLESS <regex>])
# An include line in FOLDERS (outside EXCEPT) that matches INCLUDES, and not UNLESS, breaks NAME.
function(floor)
  cmake_parse_arguments(F "" "NAME;EXCEPT;INCLUDES;UNLESS" "FOLDERS" ${ARGN})
  set(files)
  foreach(folder ${F_FOLDERS})
    foreach(pattern ${_sources})
      file(GLOB_RECURSE found "${ROOT}/${folder}/${pattern}")
      list(APPEND files ${found})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  set(broken ${_broken})
  foreach(path ${files})
    file(RELATIVE_PATH relative "${ROOT}" "${path}")
    if(F_EXCEPT AND relative MATCHES "^${F_EXCEPT}/")
      continue()
    endif()
    file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      if(line MATCHES "${F_INCLUDES}" AND NOT (F_UNLESS AND line MATCHES "${F_UNLESS}"))
        string(STRIP "${line}" line)
        message("floors: ${F_NAME}: ${relative}: ${line}")
        math(EXPR broken "${broken} + 1")
      endif()
    endforeach()
  endforeach()
  set(_broken ${broken} PARENT_SCOPE)
endfunction()

floor(NAME "Open CASCADE only in src/host/cad" FOLDERS src tools EXCEPT src/host/cad
      INCLUDES "[<\"](opencascade/)?[A-Za-z0-9_]+\\.[hgl]xx[>\"]")
floor(NAME "no Qt in the module" FOLDERS src/splinta
      INCLUDES "<(Qt[A-Za-z]*/)?Q[A-Za-z0-9_]*(\\.h)?>|<q[a-z0-9_]+\\.h>")
floor(NAME "the module includes nothing of the host" FOLDERS src/splinta INCLUDES "[<\"](src/)?host/")
floor(NAME "the host includes nothing of the module" FOLDERS src/host INCLUDES "[<\"](src/)?splinta/")
floor(NAME "settings include nothing above them" FOLDERS src/splinta/settings
      INCLUDES "[<\"]((src/)?(splinta|host|tools)/|[.][.]/)"
      UNLESS "[<\"](src/)?splinta/(settings|geometry)/")

if(_broken GREATER 0)
  message(FATAL_ERROR "floors: ${_broken} include line(s) break the floors (see above)")
endif()
message("floors: held")
