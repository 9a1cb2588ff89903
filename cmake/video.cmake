# The video player's tests: tools/make_test_video.cpp writes the MPEG-1 test videos with
# FFmpeg's encoders into <build>/tests/video at build time, and kestu_video_tests (linked
# against the standalone libraries, where the player lives) plays them.
# The videos are made whenever tests are built (the video harness of the fuzz tests starts from
# them); the player's tests need the standalone libraries.
function(kestu_video_tests)
    if(NOT KESTU_TESTS)
        return()
    endif()
    add_executable(kestu_make_test_video ${CMAKE_SOURCE_DIR}/tools/make_test_video.cpp)
    target_compile_options(kestu_make_test_video PRIVATE ${KESTU_WARNINGS})
    target_link_libraries(kestu_make_test_video PRIVATE PkgConfig::FFMPEG)

    set(dir ${CMAKE_BINARY_DIR}/tests/video)
    set(videos "")
    foreach(name BARS SILENT NOSOUND LARGE RATE8000 RATE48000 MPEG2 LONG)
        list(APPEND videos ${dir}/${name}.MPG)
    endforeach()
    add_custom_command(OUTPUT ${videos}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
        COMMAND kestu_make_test_video ${dir}
        DEPENDS kestu_make_test_video
        COMMENT "make_test_video")
    add_custom_target(kestu_test_videos ALL DEPENDS ${videos})
    if(TARGET kestu_e2e_tests)
        add_dependencies(kestu_e2e_tests kestu_test_videos)
    endif()
    if(NOT TARGET kestu_platform_standalone)
        return()
    endif()

    find_package(GTest REQUIRED)
    include(GoogleTest)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/video/*.cpp)
    add_executable(kestu_video_tests ${sources})
    add_dependencies(kestu_video_tests kestu_test_videos)
    target_compile_options(kestu_video_tests PRIVATE ${KESTU_WARNINGS})
    target_compile_definitions(kestu_video_tests PRIVATE KESTU_TEST_VIDEO_DIR="${dir}")
    target_link_libraries(kestu_video_tests PRIVATE kestu_platform_standalone
        kestu_game_standalone GTest::gtest GTest::gtest_main)
    gtest_discover_tests(kestu_video_tests
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS unit ENVIRONMENT
            "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;KESTU_NO_AUDIO=1")
endfunction()
cmake_language(DEFER CALL kestu_video_tests)
