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

# vellumar_tests(<name> LABEL <label> SOURCES ... DEPENDS ... [GUI])
# One GoogleTest executable; its cases are registered with CTest under LABEL.
# GUI tests run on Qt's offscreen platform.
function(vellumar_tests name)
  cmake_parse_arguments(ARG "GUI" "LABEL" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  vellumar_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main GTest::gmock)
  # One value per property: gtest_discover_tests loses the second item of a
  # list-valued property, so the GUI platform goes in as a modification.
  set(envmod "QT_QPA_PLATFORM=unset:")
  if(ARG_GUI)
    set(envmod "QT_QPA_PLATFORM=set:offscreen")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${ARG_LABEL}
               ENVIRONMENT "VELLUMAR_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
               ENVIRONMENT_MODIFICATION "${envmod}")
endfunction()
