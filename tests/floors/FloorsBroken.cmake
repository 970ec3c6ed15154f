# The floors check itself: on a small tree that breaks one rule it fails and names the file; on a
# tree that keeps every rule it passes.
#   cmake -DSCRIPT=Floors.cmake -DWORK=<scratch folder> -P FloorsBroken.cmake
cmake_minimum_required(VERSION 3.25)

# What every tree holds, all allowed: a clean tree must pass.
set(allowed
  "src/host/cad/Reader.cpp|#include <STEPCAFControl_Reader.hxx>"
  "src/host/app/Window.cpp|#include <QMainWindow>"
  "src/host/core/Host.cpp|#include \"host/core/Drawing.h\""
  "src/splinta/settings/Ini.cpp|#include \"splinta/settings/ReadIni.h\""
  "src/splinta/settings/Box.cpp|#include \"splinta/geometry/Box.h\""
  "src/splinta/settings/Text.cpp|#include \"platform/framework/CodePage.h\""
  "src/splinta/model/Axis.cpp|#include <queue>"
  "tools/sample/Main.cpp|#include \"splinta/plugin/Entry.h\""
  "tools/sample/Host.cpp|#include \"host/core/Host.h\"")

# One breach per case: the file, and the include line that breaks a rule.
set(breaches
  "src/host/core/Shape.cpp|#include <TopoDS_Shape.hxx>"
  "tools/sample/Shape.cpp|#include <opencascade/Standard_Failure.hxx>"
  "src/splinta/model/Name.cpp|#include <QString>"
  "src/splinta/ui/Dialog.cpp|#include <QtWidgets/QDialog>"
  "src/splinta/engine/Run.cpp|#  include \"host/core/Host.h\""
  "src/host/tools/Sample.cpp|#include \"splinta/plugin/Entry.h\""
  "src/splinta/settings/Axis.cpp|#include \"splinta/model/ExplodeAxis.h\""
  "src/splinta/settings/Up.cpp|#include \"../plugin/Entry.h\"")

function(make_tree root)
  file(REMOVE_RECURSE "${root}")
  foreach(entry ${ARGN})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 path)
    list(GET parts 1 line)
    file(WRITE "${root}/${path}" "${line}\n")
  endforeach()
endfunction()

function(run_floors root result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${SCRIPT}" RESULT_VARIABLE r
                  OUTPUT_VARIABLE o ERROR_VARIABLE o)
  set(${result} ${r} PARENT_SCOPE)
  set(${output} "${o}" PARENT_SCOPE)
endfunction()

set(failures 0)
make_tree("${WORK}/clean" ${allowed})
run_floors("${WORK}/clean" r o)
if(NOT r EQUAL 0)
  message("floors check: a tree that keeps every rule fails:\n${o}")
  math(EXPR failures "${failures} + 1")
endif()

set(i 0)
foreach(breach ${breaches})
  math(EXPR i "${i} + 1")
  make_tree("${WORK}/broken-${i}" ${allowed} "${breach}")
  string(REPLACE "|" ";" parts "${breach}")
  list(GET parts 0 path)
  run_floors("${WORK}/broken-${i}" r o)
  if(r EQUAL 0 OR NOT o MATCHES "${path}")
    message("floors check: ${path} breaks a rule, yet the check says:\n${o}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "floors check: ${failures} case(s) wrong")
endif()
