include_guard()

# orvix_strings(library-or-image namespace)
# Makes one string package of the folder's *.strings and *.help files (tools/make_strings.py describes them), which are
# found as its sources are. Call it after orvix_library or orvix_image. The code then includes "<folder>/messages.h"
# for <namespace>::msg::kPackages and an id <namespace>::msg::k<Name> for each message.
function(orvix_strings name namespace)
  if(TARGET ${name}_code)
    set(name ${name}_code)
  endif()
  orvix_find_files(*.strings *.help)
  list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "^firmware/" "" folder ${folder})
  set(stem ${ORVIX_GENERATED}/${folder}/messages)
  set(tool ${PROJECT_SOURCE_DIR}/tools/make_strings.py)
  # The inline namespace lets several packages of one image share a namespace.
  add_custom_command(OUTPUT ${stem}.h ${stem}.cpp DEPENDS ${tool} ${files} VERBATIM
    COMMAND ${ORVIX_PYTHON} ${tool} --namespace "${namespace}::msg::inline of_${name}" --header ${stem}.h ${files})
  orvix_add_generated(${name} ${stem}.h ${stem}.cpp)
endfunction()
