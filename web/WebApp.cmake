# The browser program: the same main and window front end as the desktop,
# compiled to WebAssembly, with content/ and a subset of the CJK font packed
# into its file system. The program's files go to ${CMAKE_BINARY_DIR}/program;
# web/publish.js (run by web/build.sh) makes the site from them.
set(WEB_PROGRAM ${CMAKE_BINARY_DIR}/program)
file(MAKE_DIRECTORY ${WEB_PROGRAM})

# Only the glyphs the game can show: every character of the sources and the
# content (ASCII comes with them), cut out of the desktop's CJK font.
set(WEB_FONT_SOURCE /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
file(GLOB_RECURSE WEB_TEXT_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/content/*.json ${CMAKE_SOURCE_DIR}/content/*.track)
set(WEB_FONT ${CMAKE_BINARY_DIR}/stilts-ui.ttf)
add_custom_command(
  OUTPUT ${WEB_FONT}
  COMMAND ${CMAKE_COMMAND} -E cat ${WEB_TEXT_FILES} > ${CMAKE_BINARY_DIR}/glyph-text.txt
  COMMAND pyftsubset ${WEB_FONT_SOURCE} --font-number=0 --text-file=${CMAKE_BINARY_DIR}/glyph-text.txt
          --unicodes=U+0020-007E --no-hinting --output-file=${WEB_FONT}
  DEPENDS ${WEB_TEXT_FILES} ${WEB_FONT_SOURCE}
  COMMENT "Cutting the glyphs the game shows out of the CJK font"
  VERBATIM)
add_custom_target(stilts_web_font DEPENDS ${WEB_FONT})

file(GLOB_RECURSE WEB_CONTENT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
file(GLOB APP_GFX_SOURCES CONFIGURE_DEPENDS src/app/gfx/*.cpp)
add_executable(stilts src/app/main.cpp ${APP_GFX_SOURCES})
add_dependencies(stilts stilts_web_font)
target_link_libraries(stilts PRIVATE stilts_app_core stilts_web_sdl2 stilts_web_imgui stilts_web_stb)
set_target_properties(stilts PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_PROGRAM}
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/storage.js;${WEB_FONT};${WEB_CONTENT_FILES}")
target_link_options(stilts PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  # What SDL's browser audio calls (the SDL port of emscripten adds the same).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/sdl-library-funcs.json
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/storage.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@/content"
  "SHELL:--preload-file ${WEB_FONT}@/fonts/stilts-ui.ttf")

