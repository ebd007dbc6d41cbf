# Helpers shared by every folder's CMakeLists.txt.

# Unity builds: a target's sources are compiled a few at a time as one unit,
# so the headers they share (the standard library, GoogleTest, our layers)
# are read and instantiated once per batch instead of once per file: a
# clean build compiles in about half the time. The price: the
# files of a batch share one translation unit, so names at file scope (in
# anonymous namespaces, `static` functions) must not clash between the files
# of a target. Where two files really need the same name, rename one, or
# list it in cmake/unity-alone.txt: it is then compiled on its own. Since a
# new file shifts the batches, every file not listed there must get along
# with every other of its target (configure with -DVELLUMAR_UNITY_BATCH=1000
# to compile each target as one unit and see every clash at once).
option(VELLUMAR_UNITY "Compile each target's sources in batches (unity build)" ON)
set(VELLUMAR_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
# GCC's subobject-linkage warning (a class in a header holding a type of an
# anonymous namespace) takes every file of a batch for a header: a test
# fixture in an anonymous namespace would set it off. It tells nothing in a
# unity build.
if(VELLUMAR_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VELLUMAR_WARNINGS -Wno-subobject-linkage)
endif()
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt VELLUMAR_UNITY_ALONE REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt)

# _vellumar_unity_alone(<source> <out>): whether cmake/unity-alone.txt lists
# <source> (a path, absolute or relative to the current source folder).
function(_vellumar_unity_alone src out)
  get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
  if(rel IN_LIST VELLUMAR_UNITY_ALONE)
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# Linking with lld where it is there: the executables, built with the
# sanitizers and debug information, link several times faster than with the
# default linker.
find_program(VELLUMAR_LLD NAMES ld.lld)
if(VELLUMAR_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# vellumar_target(<target>): our compile settings for one of our own targets.
# Headers are included as "folder/Unit.h" from the project root; which of
# them a target may include is checked by the `layout` test (see
# vellumar_layout_record below and scripts/check-layout).
function(vellumar_target target)
  target_compile_options(${target} PRIVATE ${VELLUMAR_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(VELLUMAR_UNITY)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VELLUMAR_UNITY_BATCH})
    get_target_property(sources ${target} SOURCES)
    foreach(src IN LISTS sources)
      _vellumar_unity_alone(${src} alone)
      if(alone)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
endfunction()

# vellumar_layout_record(<kind> <target> <dir> <deps...>): remembers a target
# of ours for the layout check. <kind> is "library" (may include the headers
# of the libraries it names itself) or "program" (a test, example or
# benchmark: may include whatever its libraries bring along).
function(vellumar_layout_record kind target dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(JOIN "," deps ${ARGN})
  set_property(GLOBAL APPEND PROPERTY VELLUMAR_LAYOUT "${kind} ${target} ${rel} ${deps}")
endfunction()

# vellumar_library(<name> SOURCES ... [DEPENDS ...])
# One static library per folder. DEPENDS names every library whose headers
# this one includes; the layout check holds it to that.
function(vellumar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  vellumar_target(${name})
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
  vellumar_layout_record(library ${name} ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DEPENDS})
endfunction()

# vellumar_program(<target> <deps...>): an example or other executable of
# ours, linked privately against <deps>.
function(vellumar_program target)
  vellumar_target(${target})
  target_link_libraries(${target} PRIVATE ${ARGN})
  vellumar_layout_record(program ${target} ${CMAKE_CURRENT_SOURCE_DIR} ${ARGN})
endfunction()

# vellumar_module(<target> <stem> SOURCES ... LIBS ...): a module of the
# program's own (platform/gui/detail/ProgramModules.h), lib<stem>.so: a
# shared object the layer loads when its feature is first used and nothing
# links, so that a start which never uses the feature never maps the
# libraries the module links. It takes nothing of the layer at link time.
# Installed beside the program, where it is looked for first.
set(VELLUMAR_MODULE_INSTALL_DIR lib/vellumar)
function(vellumar_module target stem)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${stem} PREFIX lib
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  vellumar_target(${target})
  # For the layout check it is a program of the layer.
  vellumar_layout_record(program ${target} ${CMAKE_CURRENT_SOURCE_DIR} platform_gui)
  install(TARGETS ${target} LIBRARY DESTINATION ${VELLUMAR_MODULE_INSTALL_DIR})
endfunction()

# vellumar_tests(<name> LABEL <label> SOURCES ... DEPENDS ... [GUI] [SHARDS n])
# One GoogleTest executable, registered with CTest under LABEL as a few
# shards (GoogleTest's own sharding): starting a process costs far more than
# most cases, so each shard runs a slice of the cases in one process, and the
# shards of all executables run in parallel. GUI tests run on Qt's offscreen
# platform.
function(vellumar_tests name)
  cmake_parse_arguments(ARG "GUI" "LABEL;SHARDS" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # A GUI test program leaves the queue as it found it after each test.
  if(ARG_GUI)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/EndOfTest.cpp)
  endif()
  vellumar_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Executables that link Qt themselves are compiled as position-independent
  # code, which the shared precompiled headers are not.
  string(FIND "${ARG_DEPENDS}" "Qt6::" links_qt)
  if(VELLUMAR_GTEST_PCH AND links_qt EQUAL -1)
    target_precompile_headers(${name} REUSE_FROM vellumar_gtest_pch)
  endif()
  # The folder of the first source is the folder the executable owns.
  list(GET ARG_SOURCES 0 first)
  get_filename_component(dir ${first} DIRECTORY)
  vellumar_layout_record(program ${name} ${dir} ${ARG_DEPENDS})
  set(env "VELLUMAR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
  if(ARG_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 4)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}.shard${i} COMMAND ${name})
    set_tests_properties(${name}.shard${i} PROPERTIES
      LABELS ${ARG_LABEL}
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()

# vellumar_libfuzzer(<name> TEST <test> LABEL <label> SOURCES ... [FLAGS ...]
#                    [LIBS ...] [ARGS ...] [SEEDS <dir>] [ENVIRONMENT ...])
# A libFuzzer target built with clang (libFuzzer is clang's) under
# AddressSanitizer and UndefinedBehaviorSanitizer from the given sources
# (ours, compiled here with clang), linked with LIBS, and a test that runs it
# with ARGS (a bounded time) over a corpus of its own and the seeds. Call it
# only when VELLUMAR_CLANGXX was found.
function(vellumar_libfuzzer name)
  cmake_parse_arguments(ARG "" "TEST;LABEL;SEEDS" "SOURCES;FLAGS;LIBS;ARGS;ENVIRONMENT" ${ARGN})
  set(flags -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined
    -fno-sanitize-recover=all ${ARG_FLAGS})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(objects)
  if(VELLUMAR_UNITY)
    # Batches as the libraries' unity builds make them: consecutive sources
    # of one folder, VELLUMAR_UNITY_BATCH at a time.
    _vellumar_unity_batches(units ${dir} ${ARG_SOURCES})
  else()
    set(units ${ARG_SOURCES})
  endif()
  foreach(src IN LISTS units)
    get_source_file_property(batch ${src} VELLUMAR_UNITY_SOURCES)
    if(batch)
      get_filename_component(rel ${src} NAME)
    else()
      set(batch)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    endif()
    string(REPLACE "/" "_" obj ${rel})
    set(obj ${dir}/${obj}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CCACHE_PROGRAM} ${VELLUMAR_CLANGXX} ${flags} -I${PROJECT_SOURCE_DIR} -MD -MF ${obj}.d
        -c ${src} -o ${obj}
      DEPENDS ${src} ${batch} DEPFILE ${obj}.d
      COMMENT "Compiling ${rel} for ${name}" VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(exe ${dir}/${name})
  set(link_flags)
  if(VELLUMAR_LLD)
    set(link_flags -fuse-ld=lld)
  endif()
  add_custom_command(OUTPUT ${exe}
    COMMAND ${VELLUMAR_CLANGXX} ${flags} ${link_flags} ${objects} ${ARG_LIBS} -o ${exe}
    DEPENDS ${objects}
    COMMENT "Linking ${name}" VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${exe})
  file(MAKE_DIRECTORY ${dir}/corpus)
  add_test(NAME ${ARG_TEST} COMMAND ${exe} ${ARG_ARGS} ${dir}/corpus ${ARG_SEEDS})
  set_tests_properties(${ARG_TEST} PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
  if(ARG_ENVIRONMENT)
    set_tests_properties(${ARG_TEST} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
endfunction()

# _vellumar_unity_batches(<out> <dir> <sources...>): writes unity sources
# into <dir> for targets built by custom commands (the fuzzers), each
# including up to VELLUMAR_UNITY_BATCH consecutive sources of one folder, and
# sets <out> to their paths. A batch's sources are kept on its unity source
# as the property VELLUMAR_UNITY_SOURCES.
function(_vellumar_unity_batches out dir)
  set(units)
  set(batch)
  set(batch_dir)
  set(index 0)
  # An empty entry at the end flushes the last batch.
  foreach(src IN LISTS ARGN ITEMS "")
    if(NOT src STREQUAL "")
      _vellumar_unity_alone(${src} alone)
      if(alone)
        list(APPEND units ${src})
        continue()
      endif()
    endif()
    get_filename_component(src_dir "${src}" DIRECTORY)
    list(LENGTH batch n)
    if(n GREATER 0 AND (src STREQUAL "" OR NOT src_dir STREQUAL batch_dir
                        OR n EQUAL VELLUMAR_UNITY_BATCH))
      set(unit ${dir}/unity_${index}.cpp)
      set(content "// Unity batch of this fuzzer's sources.\n")
      foreach(b IN LISTS batch)
        string(APPEND content "#include \"${b}\"\n")
      endforeach()
      file(GENERATE OUTPUT ${unit} CONTENT "${content}")
      set_source_files_properties(${unit} PROPERTIES
        GENERATED ON VELLUMAR_UNITY_SOURCES "${batch}")
      list(APPEND units ${unit})
      math(EXPR index "${index} + 1")
      set(batch)
    endif()
    if(NOT src STREQUAL "")
      list(APPEND batch ${src})
      set(batch_dir ${src_dir})
    endif()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()
