# The functions that a folder's CMakeLists.txt calls.
#
# A folder's sources are its .cpp and .S files, with those of the subfolders that have no CMakeLists.txt of their own.
# A subfolder named after a processor is built for that processor alone (the host counts as x86_64). In the sanitized
# build the folder's *_test.cpp files become the GoogleTest program <name>_test.
include_guard()

# Sets `files` to the files of the current folder that match any of the given patterns.
function(orvix_find_files)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
  file(GLOB_RECURSE nested RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CMakeLists.txt)
  list(REMOVE_ITEM nested CMakeLists.txt)
  foreach(list_file IN LISTS nested)
    get_filename_component(folder ${list_file} DIRECTORY)
    list(FILTER files EXCLUDE REGEX "^${folder}/")
  endforeach()
  return(PROPAGATE files)
endfunction()

# Sets `sources` and `tests` to the files of the current folder.
function(orvix_find_sources)
  orvix_find_files(*.cpp *.S)
  set(sources ${files})
  set(tests ${files})
  list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER tests INCLUDE REGEX "_test\\.cpp$")
  return(PROPAGATE sources tests)
endfunction()

# Records what the current folder links, for tools/check_layers.py.
function(orvix_record_layer name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN ARGN " " links)
  set_property(GLOBAL APPEND_STRING PROPERTY ORVIX_LAYERS "${name} ${folder} ${links}\n")
endfunction()

# orvix_layer(library layer [USES layer...] [RECORDS type...])
# A subfolder or a header of the current folder's library that tools/check_layers.py holds to a layer of its own: it
# may include what the library links and the layers that it uses, and the rest of the library may include all its
# layers. Layers are named by their place in the folder. The other layers may name the layer's records only as const
# references and pointers.
function(orvix_layer library layer)
  cmake_parse_arguments(arg "" "" "USES;RECORDS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM arg_USES PREPEND ${library}:)
  list(JOIN arg_USES " " uses)
  if(arg_RECORDS)
    list(JOIN arg_RECORDS " " records)
    string(APPEND uses " RECORDS ${records}")
  endif()
  set_property(GLOBAL APPEND_STRING PROPERTY ORVIX_LAYERS "${library}:${layer} ${folder}/${layer} ${uses}\n")
endfunction()

function(orvix_add_unit_tests name tests)
  if(NOT tests)
    return()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN ARGN " " links)
  set_property(GLOBAL APPEND_STRING PROPERTY ORVIX_LAYERS "${name}_test ${folder}/*_test ${name} ${links} test_support\n")
  if(NOT ORVIX_SANITIZE)
    return()
  endif()
  add_executable(${name}_test ${tests})
  target_link_libraries(${name}_test PRIVATE ${name} ${ARGN} test_support gmock gtest)
  # The framework's templates take long to optimise, to no purpose.
  set_source_files_properties(${tests} PROPERTIES COMPILE_OPTIONS -O0)
  set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name}_test)
endfunction()

# Sets `out` to the targets behind a firmware library: <name> for the host, and <name>.<processor>.
function(orvix_variants out name)
  list(TRANSFORM ORVIX_PROCESSORS PREPEND ${name}. OUTPUT_VARIABLE targets)
  set(${out} ${name} ${targets} PARENT_SCOPE)
endfunction()

# orvix_library(name [LINK library...] [TEST_LINK library...] [OPTIONS flag...])
# A library of firmware code, in every variant. It may include only the folders that it links, directly or not.
function(orvix_library name)
  cmake_parse_arguments(arg "" "" "LINK;TEST_LINK;OPTIONS" ${ARGN})
  orvix_find_sources()
  foreach(variant host ${ORVIX_PROCESSORS})
    string(REPLACE .host "" suffix .${variant})
    set(own_sources ${sources})
    if(variant STREQUAL aarch64)
      list(FILTER own_sources EXCLUDE REGEX "(^|/)x86_64/")
    else()
      list(FILTER own_sources EXCLUDE REGEX "(^|/)aarch64/")
    endif()
    if(NOT own_sources)
      set(own_sources ${PROJECT_BINARY_DIR}/empty.cpp)
      file(CONFIGURE OUTPUT ${own_sources} CONTENT "")
    endif()
    set(links ${arg_LINK})
    list(TRANSFORM links APPEND "${suffix}")
    add_library(${name}${suffix} STATIC EXCLUDE_FROM_ALL ${own_sources})
    target_compile_options(${name}${suffix} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${ORVIX_FIRMWARE_OPTIONS}>")
    target_link_libraries(${name}${suffix} PUBLIC flags.${variant} ${links})
  endforeach()
  # On the sources, because those options come last and so can override the variant's.
  set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS "${arg_OPTIONS}")
  orvix_record_layer(${name} ${arg_LINK})
  orvix_add_unit_tests(${name} "${tests}" ${arg_TEST_LINK})
endfunction()

# orvix_add_generated(library file...)
# Adds outputs of a custom command of the current folder to every variant of a library. They belong under
# ${ORVIX_GENERATED}, which is on the include path.
set(ORVIX_GENERATED ${PROJECT_BINARY_DIR}/generated)
include_directories(${ORVIX_GENERATED})
function(orvix_add_generated name)
  orvix_variants(targets ${name})
  foreach(target IN LISTS targets)
    target_sources(${target} PRIVATE ${ARGN})
  endforeach()
endfunction()

# Writes the header of a file of the firmware volume, with its checksums.
set(ORVIX_FILE_HEADER_TOOL ${PROJECT_SOURCE_DIR}/tools/make_file_header.py)

# orvix_image(Name APPLICATION|DRIVER [FILE_GUID guid [RAW_SECTIONS file...]] [arguments of orvix_library])
# An image. The folder's code is the library <Name>_code and defines gImage (lib/services/image.h). The target <Name>
# builds images/<processor>/<Name>.efi, or <Name>.<processor> just one of them; the sanitized build's "processor" is
# "sanitize". Images of the tests go to test-images/ instead. With FILE_GUID it is in the board's firmware volume.
function(orvix_image name)
  cmake_parse_arguments(arg "APPLICATION;DRIVER" "FILE_GUID" "RAW_SECTIONS;LINK;TEST_LINK;OPTIONS" ${ARGN})
  orvix_library(${name}_code LINK services ${arg_LINK} TEST_LINK ${arg_TEST_LINK} OPTIONS ${arg_OPTIONS})

  set(kind driver)
  if(arg_APPLICATION)
    set(kind application)
  endif()
  set(images ${PROJECT_BINARY_DIR}/images)
  string(FIND ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/ position)
  if(position EQUAL 0)
    set(images ${PROJECT_BINARY_DIR}/test-images)
  endif()

  # The sanitized board reads OrvixImageKind where the other reads the PE header's subsystem.
  set(identity ${CMAKE_CURRENT_BINARY_DIR}/${name}_identity.cpp)
  file(CONFIGURE OUTPUT ${identity} CONTENT "extern const char* const gModuleName = \"${name}\";
extern \"C\" [[gnu::visibility(\"default\")]] const char OrvixImageKind[] = \"${kind}\";\n")

  if(ORVIX_SANITIZE)
    add_library(${name} MODULE ${identity})
    target_link_libraries(${name} PRIVATE ${name}_code)
    target_link_options(${name} PRIVATE -Wl,-u,EfiMain,-Bsymbolic)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX .efi LIBRARY_OUTPUT_DIRECTORY ${images}/sanitize)
  else()
    add_custom_target(${name} ALL)
  endif()
  foreach(processor IN LISTS ORVIX_PROCESSORS)
    set(elf ${name}.${processor}.elf)
    set(efi ${images}/${processor}/${name}.efi)
    add_executable(${elf} EXCLUDE_FROM_ALL ${identity})
    target_link_libraries(${elf} PRIVATE ${name}_code.${processor})
    set_target_properties(${elf} PROPERTIES OUTPUT_NAME ${name}.elf RUNTIME_OUTPUT_DIRECTORY ${images}/${processor}
      LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/image.ld)
    add_custom_command(OUTPUT ${efi} DEPENDS ${elf} ${PROJECT_SOURCE_DIR}/tools/elf_to_pe.py
      COMMAND ${ORVIX_PYTHON} ${PROJECT_SOURCE_DIR}/tools/elf_to_pe.py ${kind} $<TARGET_FILE:${elf}> ${efi})
    add_custom_target(${name}.${processor} DEPENDS ${efi})
    add_dependencies(${name} ${name}.${processor})
  endforeach()

  if(arg_FILE_GUID)
    orvix_firmware_file(${arg_FILE_GUID} ${kind} ${name} ${arg_RAW_SECTIONS})
    if(arg_RAW_SECTIONS)
      add_custom_target(${name}_sections DEPENDS ${arg_RAW_SECTIONS})
      add_dependencies(${name} ${name}_sections)
    endif()
    # The file's header, beside the board's build of the image, made whenever the image is.
    set(make_header ${ORVIX_PYTHON} ${ORVIX_FILE_HEADER_TOOL} ${arg_FILE_GUID} ${kind})
    if(ORVIX_SANITIZE)
      add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${make_header} ${images}/sanitize/${name}.file_header $<TARGET_FILE:${name}> ${arg_RAW_SECTIONS})
      set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ORVIX_FILE_HEADER_TOOL} ${arg_RAW_SECTIONS})
    else()
      set(header ${images}/x86_64/${name}.file_header)
      add_custom_command(OUTPUT ${header} DEPENDS ${images}/x86_64/${name}.efi ${arg_RAW_SECTIONS} ${ORVIX_FILE_HEADER_TOOL}
        COMMAND ${make_header} ${header} ${images}/x86_64/${name}.efi ${arg_RAW_SECTIONS})
      add_custom_target(${name}.file_header DEPENDS ${header})
      add_dependencies(${name} ${name}.file_header)
    endif()
  endif()
endfunction()

# orvix_firmware_file(guid application|driver|data name [raw-section-file...])
# A file of the board's firmware volume: one line of these words in images/firmware_volume.txt. The section files lie
# in the build tree and are listed relative to images/. The build writes the header of a data file; orvix_image writes
# that of an image.
function(orvix_firmware_file guid kind name)
  if(kind STREQUAL data)
    set(header ${PROJECT_BINARY_DIR}/images/${name}.file_header)
    add_custom_command(OUTPUT ${header} DEPENDS ${ARGN} ${ORVIX_FILE_HEADER_TOOL}
      COMMAND ${ORVIX_PYTHON} ${ORVIX_FILE_HEADER_TOOL} ${guid} data ${header} ${ARGN})
    add_custom_target(${name}.file_header ALL DEPENDS ${header})
  endif()
  set(line "${guid} ${kind} ${name}")
  foreach(section IN LISTS ARGN)
    file(RELATIVE_PATH section ${PROJECT_BINARY_DIR}/images ${section})
    string(APPEND line " ${section}")
  endforeach()
  set_property(GLOBAL APPEND_STRING PROPERTY ORVIX_FIRMWARE_FILES "${line}\n")
endfunction()

# orvix_host_library(name [LINK library...] [TEST_LINK library...])
# A library for Linux, with the whole standard library: the board's folders and the tests' support.
function(orvix_host_library name)
  cmake_parse_arguments(arg "" "" "LINK;TEST_LINK" ${ARGN})
  orvix_find_sources()
  add_library(${name} STATIC EXCLUDE_FROM_ALL ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC flags.host ${arg_LINK})
  orvix_record_layer(${name} ${arg_LINK})
  orvix_add_unit_tests(${name} "${tests}" ${arg_TEST_LINK})
endfunction()

# orvix_fuzzer(name library...)
# The fuzz target <name>_fuzz.cpp. As a test it replays corpus/<name>; scripts/fuzz searches for new inputs.
function(orvix_fuzzer name)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(JOIN ARGN " " links)
  set_property(GLOBAL APPEND_STRING PROPERTY ORVIX_LAYERS "${name}_fuzz ${folder}/${name}_fuzz.cpp ${links} test_support\n")
  if(NOT ORVIX_SANITIZE)
    return()
  endif()
  add_executable(${name}_fuzz ${name}_fuzz.cpp)
  target_link_libraries(${name}_fuzz PRIVATE ${ARGN} test_support)
  # The fuzzer's main is named first, so that the unit tests' main stays in its archive.
  target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer -Wl,-u,LLVMFuzzerInitialize)
  set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${name}_fuzz COMMAND ${name}_fuzz -runs=0 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
endfunction()

# Writes what the folders have declared. Called once, after all of them.
function(orvix_finish)
  get_property(files GLOBAL PROPERTY ORVIX_FIRMWARE_FILES)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/images/firmware_volume.txt CONTENT "${files}")

  get_property(layers GLOBAL PROPERTY ORVIX_LAYERS)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers.txt CONTENT "${layers}")
  add_custom_target(layers ALL WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMAND ${ORVIX_PYTHON} tools/check_layers.py ${PROJECT_BINARY_DIR}/layers.txt)
endfunction()
