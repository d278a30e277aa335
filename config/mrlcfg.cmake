# MRLCFG: the configuration program, its menu and its archiver locator.
# It stands on the screen room; without it there is nothing to build.
if(NOT TARGET mrl_screen)
  return()
endif()

add_library(mrl_mrlcfg
  ${CMAKE_CURRENT_LIST_DIR}/config_menu.cc
  ${CMAKE_CURRENT_LIST_DIR}/archiver_locator.cc)
target_link_libraries(mrl_mrlcfg PUBLIC mrl_config mrl_screen mrl_runtime)

add_executable(mrlcfg ${CMAKE_CURRENT_LIST_DIR}/mrlcfg_main.cc)
target_link_libraries(mrlcfg PRIVATE mrl_mrlcfg)
set_target_properties(mrlcfg PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

mrl_add_tests(mrlcfg_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/config_menu_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/archiver_locator_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/mrlcfg_terminal_test.cc
  LIBS mrl_mrlcfg)
# The terminal test runs the real program.
add_dependencies(mrlcfg_tests mrlcfg)
