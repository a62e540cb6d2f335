# Compiler settings. One clang serves all processors, so each variant is a set of flags, held by an interface target:
# flags.x86_64 and flags.aarch64 for the PE32+ images, flags.host for all that runs as a Linux program.

set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_EXTENSIONS ON)  # TRY is a statement expression.
set(ORVIX_PYTHON /usr/bin/python3)

find_program(ORVIX_CCACHE ccache)
if(ORVIX_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 ${ORVIX_CCACHE})
endif()

include_directories(${PROJECT_SOURCE_DIR}/firmware)
add_compile_options(
  -Wall -Wextra -Werror -Wimplicit-fallthrough -Wvla -Wno-missing-designated-field-initializers
  # Firmware interfaces reinterpret memory as a matter of course.
  -fno-strict-aliasing -ffunction-sections -fdata-sections -fvisibility=hidden
  # No path of the building machine gets into an image; the second form is what ccache hands the compiler.
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}/= -ffile-prefix-map=../../= -fdebug-compilation-dir=.)
add_link_options(-fuse-ld=lld --ld-path=/usr/bin/ld.lld-19 -Wl,--gc-sections)

set(ORVIX_FIRMWARE_OPTIONS
  -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-c++-static-destructors -Wglobal-constructors)
set(microsoft_abi "EFIAPI=__attribute__((ms_abi))")

add_library(flags.host INTERFACE)
target_compile_definitions(flags.host INTERFACE ${microsoft_abi} ORVIX_UART_BASE=0x7FF80000)
target_compile_options(flags.host INTERFACE -fPIC)

if(ORVIX_SANITIZE)
  set(ORVIX_PROCESSORS "")
  # The images' classes carry no type information, and the function check looks in front of code it did not compile.
  set(sanitizers -fsanitize=address,undefined -fno-sanitize=vptr,function -fno-sanitize-recover=all)
  # A fuzzer's worth is in the inputs that it gets through, so its build is optimised further. It also leaves out the
  # null, pointer-overflow and alignment checks, whose comparisons its coverage feedback traces at each pointer step
  # and member access: a null access still ends in the address check's report of the fault, and a pointer stepped out
  # of its block in a report of the access through it. A misaligned access goes unreported while fuzzing. The
  # sanitized build keeps all three, and scripts/fuzz replays the inputs that the runs keep under it.
  if(ORVIX_FUZZ)
    set(optimisation -O2)
    list(APPEND sanitizers -fno-sanitize=pointer-overflow,null,alignment)
  else()
    set(optimisation -O1)
  endif()
  target_compile_options(flags.host INTERFACE ${optimisation} -gline-tables-only -fno-omit-frame-pointer ${sanitizers})
  target_compile_definitions(flags.host INTERFACE _GLIBCXX_ASSERTIONS)
  target_link_options(flags.host INTERFACE ${sanitizers})
  if(ORVIX_FUZZ)
    target_compile_options(flags.host INTERFACE -fsanitize=fuzzer-no-link)
  endif()
else()
  set(ORVIX_PROCESSORS x86_64 aarch64)
  target_compile_options(flags.host INTERFACE -O2 -gline-tables-only)
endif()

foreach(processor IN LISTS ORVIX_PROCESSORS)
  add_library(flags.${processor} INTERFACE)
  target_compile_definitions(flags.${processor} INTERFACE ORVIX_UART_BASE=${ORVIX_UART_BASE_${processor}})
  # Optimised across files at the link, which makes the drivers smaller and the shell faster.
  target_compile_options(flags.${processor} INTERFACE --target=${processor}-linux-gnu
    -Os -flto=thin -g -ffreestanding -fPIE -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables)
  target_link_options(flags.${processor} INTERFACE --target=${processor}-linux-gnu -flto=thin
    -nostdlib -static-pie -Wl,--icf=all,--build-id=none,-z,norelro,-T,${PROJECT_SOURCE_DIR}/cmake/image.ld)
endforeach()

if(ORVIX_PROCESSORS)
  target_compile_definitions(flags.x86_64 INTERFACE ${microsoft_abi})
  target_compile_options(flags.x86_64 INTERFACE -mno-red-zone)
  target_compile_definitions(flags.aarch64 INTERFACE EFIAPI=)
  target_compile_options(flags.aarch64 INTERFACE -ffixed-x18 -mstrict-align -mgeneral-regs-only -mno-outline-atomics)
endif()
