# The sound sources: RIFF WAVE files and resources, Ogg Vorbis, XM modules, synthesis, preloading and clones.
pkg_check_modules(OGG REQUIRED IMPORTED_TARGET ogg)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbis)
add_library(ozk_sound_sources STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/sound_source.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wave_source.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ogg_source.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/stdio_callbacks.cpp)
target_include_directories(ozk_sound_sources PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(ozk_sound_sources PUBLIC ozk_xm ozk_platform_mmio PkgConfig::OGG PkgConfig::VORBIS)
