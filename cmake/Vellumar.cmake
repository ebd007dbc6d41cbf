# Helpers shared by every folder's CMakeLists.txt.

# vellumar_target(<target>): our compile settings for one of our own targets.
function(vellumar_target target)
  target_compile_options(${target} PRIVATE ${VELLUMAR_WARNINGS})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# vellumar_library(<name> SOURCES ... [DEPENDS ...])
# One static library per folder; headers are included as "folder/Unit.h".
function(vellumar_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  vellumar_target(${name})
  if(ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  endif()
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
