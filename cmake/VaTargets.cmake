# Helpers shared by every folder: warnings, sanitizers and the shapes of the
# targets (static folder libraries, deliverables, outside stand-ins).

# Warnings fail the project's own build type (Develop: the tests', the
# examples' and CI's) and any build with VA_WERROR on; a user's Release or
# RelWithDebInfo build, whose compiler may warn where ours does not, warns
# and goes on.
option(VA_WERROR "Turn warnings into errors in every build type" OFF)
set(VA_WARNINGS -Wall -Wextra $<$<OR:$<CONFIG:Develop>,$<BOOL:${VA_WERROR}>>:-Werror>)
# GCC 12 reports overlapping copies inside std::string concatenation at -O3
# that cannot happen (its -Wrestrict false positive); an optimised Release
# build would otherwise fail on the standard library's own code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VA_WARNINGS -Wno-restrict)
endif()
if(VA_SANITIZE)
  set(VA_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${VA_SAN_FLAGS})
  # Instrumented code compiles about twice as slowly as plain code: -O1 with
  # line tables only (enough for the sanitizers' stack traces) keeps the
  # sanitizer build near the plain one's time. Later options win, so these
  # take the place of the build type's own flags.
  add_compile_options(-O1 -g1)
  add_link_options(${VA_SAN_FLAGS})
endif()

# Fuzzing (clang only): fuzzer coverage and the address sanitizer on every
# target; the harnesses in tests/fuzz add libFuzzer's own main.
option(VA_FUZZ "Build the libFuzzer harnesses (needs clang)" OFF)
if(VA_FUZZ)
  # -O1 with line tables only, as fuzzing builds usually are: quick to
  # compile, and the crash reports still name file and line.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer
                      -O1 -gline-tables-only)
  add_link_options(-fsanitize=address)
endif()

# Our own code: warnings as errors.
function(va_warnings target)
  target_compile_options(${target} PRIVATE ${VA_WARNINGS})
endfunction()

# A folder library: every .cpp below DIR (recursively) in one static,
# position-independent library. A folder without sources yet gives an
# interface library, so that dependants link the same way either way.
function(va_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    va_warnings(${name})
    va_batch(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# A shared object that the system loads by its Windows-style name: no "lib"
# prefix, ".so" suffix, RPATH $ORIGIN, and the static libraries it links kept
# private (--exclude-libs) so that only the marked entries are exported.
function(va_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
  va_warnings(${name})
  va_batch(${name})
  set_property(GLOBAL APPEND PROPERTY VA_RUNTIME_TARGETS ${name})
endfunction()

# An outside-library stand-in: the same shape as a deliverable module.
function(va_outside name)
  va_module(${name} ${ARGN})
endfunction()

function(va_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  va_warnings(${name})
  va_batch(${name})
  set_property(GLOBAL APPEND PROPERTY VA_RUNTIME_TARGETS ${name})
endfunction()

# Copies a data file into the output folder next to the libraries.
function(va_ship_file src)
  get_filename_component(fname ${src} NAME)
  configure_file(${src} ${VA_BIN_DIR}/${fname} COPYONLY)
endfunction()

# Unity batches: a target's sources compiled several to one translation
# unit, so that the headers they share (GoogleTest's precompiled header and
# the project's own) are read once per batch instead of once per source.
# Every library is compiled three times in CI (plain, sanitizers, fuzzing),
# so the libraries are batched as well as the tests. Sources of one target
# therefore share one namespace per batch: two of them must not define the
# same file-local name (static or in an anonymous namespace), nor leave a
# macro or a using-directive behind that changes the next source.
# CMake's own unity build includes each source by its absolute path, which
# makes every batch differ between two clones of the project and miss the
# compiler cache; these batches name each source by its path below the
# source root, which every target has on its include path. A source with
# compile options or definitions of its own, or marked
# SKIP_UNITY_BUILD_INCLUSION, is compiled alone.
option(VA_UNITY "Compile the libraries and the tests in batches of several sources" ON)
set(VA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources in one batch of a unity-built target")

function(va_unity_batches target)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(batched)
  set(kept)
  foreach(src IN LISTS srcs)
    set(given "${src}")
    if(NOT IS_ABSOLUTE "${src}")
      set(src ${srcdir}/${src})
    endif()
    # Generated sources (in the build tree, which may lie inside the source
    # tree) are compiled alone: they have no path below the source root.
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${src}" NORMALIZE in_tree)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${src}" NORMALIZE generated)
    if(generated)
      set(in_tree FALSE)
    endif()
    set(alone FALSE)
    foreach(property SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS
                     INCLUDE_DIRECTORIES HEADER_FILE_ONLY)
      get_source_file_property(value "${src}" ${property})
      if(value)
        set(alone TRUE)
      endif()
    endforeach()
    if(in_tree AND NOT alone AND src MATCHES "\\.(cpp|cc)$")
      list(APPEND batched "${src}")
    else()
      list(APPEND kept "${given}")
    endif()
  endforeach()
  list(SORT batched)
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  set(batch_files)
  set(batch)
  set(text)
  list(GET batched -1 last)
  foreach(src IN LISTS batched)
    list(APPEND batch "${src}")
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(APPEND text "#include \"${rel}\"\n")
    list(LENGTH batch size)
    if(size EQUAL VA_UNITY_BATCH_SIZE OR src STREQUAL last)
      list(LENGTH batch_files index)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${target}_${index}.cpp)
      file(CONFIGURE OUTPUT ${file}
        CONTENT "// Generated: a batch of ${target}'s sources, compiled as one unit.\n${text}")
      list(APPEND batch_files ${file})
      set(batch)
      set(text)
    endif()
  endforeach()
  # The batched sources leave the target (a source may belong to several
  # targets, so they are not marked in the folder). Each source in a batch
  # is still included once, where GCC's check of anonymous types behind
  # derived classes expects a header.
  set_property(TARGET ${target} PROPERTY SOURCES ${kept} ${batch_files})
  set_source_files_properties(${batch_files} PROPERTIES
    COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# Batches TARGET's sources (when VA_UNITY is on) once the folder that made it
# has set its sources' own properties: at the end of that folder's list file.
function(va_batch target)
  if(VA_UNITY)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL va_unity_batches [[${target}]])")
  endif()
endfunction()
