# Helpers shared by every folder's CMakeLists.txt.

# vellumar_target(<target>): our compile settings for one of our own targets.
# Headers are included as "folder/Unit.h" from the project root; which of
# them a target may include is checked by the `layout` test (see
# vellumar_layout_record below and scripts/check-layout).
function(vellumar_target target)
  target_compile_options(${target} PRIVATE ${VELLUMAR_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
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

# vellumar_tests(<name> LABEL <label> SOURCES ... DEPENDS ... [GUI] [SHARDS n])
# One GoogleTest executable, registered with CTest under LABEL as a few
# shards (GoogleTest's own sharding): starting a process costs far more than
# most cases, so each shard runs a slice of the cases in one process, and the
# shards of all executables run in parallel. GUI tests run on Qt's offscreen
# platform.
function(vellumar_tests name)
  cmake_parse_arguments(ARG "GUI" "LABEL;SHARDS" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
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
  foreach(src IN LISTS ARG_SOURCES)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    string(REPLACE "/" "_" obj ${rel})
    set(obj ${dir}/${obj}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CCACHE_PROGRAM} ${VELLUMAR_CLANGXX} ${flags} -I${PROJECT_SOURCE_DIR} -MD -MF ${obj}.d
        -c ${src} -o ${obj}
      DEPENDS ${src} DEPFILE ${obj}.d
      COMMENT "Compiling ${rel} for ${name}" VERBATIM)
    list(APPEND objects ${obj})
  endforeach()
  set(exe ${dir}/${name})
  add_custom_command(OUTPUT ${exe}
    COMMAND ${VELLUMAR_CLANGXX} ${flags} ${objects} ${ARG_LIBS} -o ${exe}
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
