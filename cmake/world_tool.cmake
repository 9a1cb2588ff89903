# The world-making tool (tools/make_world.cpp): a world from a seed and the world options, made
# by the game's own functions, written as a map file and a PNG preview; and its golden e2e run.
# The game libraries exist only after this file is read, hence the deferred call.
function(kestu_add_world_tool)
    add_executable(kestu_make_world ${CMAKE_SOURCE_DIR}/tools/make_world.cpp)
    target_compile_options(kestu_make_world PRIVATE ${KESTU_WARNINGS})
    target_link_libraries(kestu_make_world PRIVATE kestu_platform_full kestu_game_full)
    if(KESTU_TESTS)
        add_test(NAME world_tool_golden
                 COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/world_tool_golden.py
                         $<TARGET_FILE:kestu_make_world> ${CMAKE_BINARY_DIR}/world_tool)
        set_tests_properties(world_tool_golden PROPERTIES LABELS e2e)
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kestu_add_world_tool)
