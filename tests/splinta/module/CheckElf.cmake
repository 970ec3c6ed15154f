# Fails unless the module is an ELF 32-bit little-endian shared object for i386.
file(READ ${MODULE} header LIMIT 20 HEX)
string(SUBSTRING "${header}" 0 8 magic)      # 7f 'E' 'L' 'F'
string(SUBSTRING "${header}" 8 2 class)      # 1 = 32-bit
string(SUBSTRING "${header}" 10 2 data)      # 1 = little-endian
string(SUBSTRING "${header}" 32 4 type)      # e_type 3 = shared object
string(SUBSTRING "${header}" 36 4 machine)   # e_machine 3 = i386
if(NOT magic STREQUAL "7f454c46")
  message(FATAL_ERROR "${MODULE} is not an ELF file")
endif()
if(NOT class STREQUAL "01" OR NOT data STREQUAL "01")
  message(FATAL_ERROR "${MODULE} is not 32-bit little-endian (class ${class}, data ${data})")
endif()
if(NOT type STREQUAL "0300" OR NOT machine STREQUAL "0300")
  message(FATAL_ERROR "${MODULE} is not an i386 shared object (type ${type}, machine ${machine})")
endif()
message(STATUS "ELF 32-bit i386 shared object")
