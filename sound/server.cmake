# The sound server: voices, the engine and its operations, built once and linked into the shared library
# libozk-snd.so (which exports only CreateSoundServer) and into a static library for the tests.
add_library(ozk_sound_server_objects OBJECT audio_server.cpp server_engine.cpp sound_handles.cpp voice.cpp)
set_target_properties(ozk_sound_server_objects PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(ozk_sound_server_objects PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(ozk_sound_server_objects PUBLIC ozk_sound_sources ozk_platform_dsound ozk_xm Threads::Threads)

add_library(ozk_sound_server STATIC)
target_link_libraries(ozk_sound_server PUBLIC ozk_sound_server_objects)

add_library(ozk-snd SHARED)
target_link_libraries(ozk-snd PRIVATE ozk_sound_server_objects)
target_link_options(ozk-snd PRIVATE -Wl,--exclude-libs,ALL)
