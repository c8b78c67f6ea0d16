# The libraries of the browser build: SDL2, Bullet and Dear ImGui built for
# WebAssembly by web/build-deps.sh (STILTS_WEB_DEPS is its output folder), and
# the header-only ones taken from the Debian packages the desktop build uses.
set(STILTS_WEB_DEPS "" CACHE PATH "Libraries built by web/build-deps.sh")
if(NOT EXISTS "${STILTS_WEB_DEPS}/MANIFEST")
  message(FATAL_ERROR "STILTS_WEB_DEPS does not name a folder made by web/build-deps.sh: "
                      "'${STILTS_WEB_DEPS}'")
endif()

# How the game's own code is optimised (web/bench.sh compares the choices:
# the smallest within 5% of the fastest frame is the default) and which
# WebAssembly features it may use beyond the first version (every browser
# with WebGL 2 runs them: saturating float-to-int, bulk memory, sign extension).
set(STILTS_WEB_OPT "-O3" CACHE STRING "Optimisation level of the browser build")
option(STILTS_WEB_LTO "Link-time optimisation of the browser build" ON)
set(STILTS_WEB_FEATURES "-mnontrapping-fptoint;-mbulk-memory;-msign-ext" CACHE STRING
    "WebAssembly features the browser build uses")
# The build for browsers with WebAssembly SIMD: Bullet's SSE code (lib/simd of
# the libraries), and the game's own code compiled with the same switch, so
# that both read Bullet's headers alike. The page picks one of the two builds.
option(STILTS_WEB_SIMD "Build for browsers with WebAssembly SIMD" OFF)
set(WEB_BULLET_LIB ${STILTS_WEB_DEPS}/lib)
if(STILTS_WEB_SIMD)
  set(WEB_BULLET_LIB ${STILTS_WEB_DEPS}/lib/simd)
  if(NOT EXISTS ${WEB_BULLET_LIB}/libBulletDynamics.a)
    message(FATAL_ERROR "${STILTS_WEB_DEPS} has no Bullet for WebAssembly SIMD (lib/simd): "
                        "libraries of an older web/build-deps.sh; run it again")
  endif()
  list(APPEND STILTS_WEB_FEATURES -msimd128 -msse2)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "${STILTS_WEB_OPT} -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "${STILTS_WEB_OPT} -DNDEBUG")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE "${STILTS_WEB_OPT}")
add_compile_options(${STILTS_WEB_FEATURES})
add_link_options(${STILTS_WEB_FEATURES})
if(STILTS_WEB_LTO)
  add_compile_options(-flto)
  add_link_options(-flto)
endif()

# Exceptions as WebAssembly exceptions, on every compile and the link.
add_compile_options(-fwasm-exceptions)
# The coroutine types come from std::experimental here (see core/Routine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)

# Header-only libraries: copies, so no desktop include folder is searched.
set(WEB_HEADERS ${CMAKE_BINARY_DIR}/web-headers)
file(MAKE_DIRECTORY ${WEB_HEADERS}/stb)
file(COPY /usr/include/nlohmann /usr/include/CLI DESTINATION ${WEB_HEADERS})
file(COPY /usr/include/stb/stb_image_write.h DESTINATION ${WEB_HEADERS}/stb)
foreach(need nlohmann/json.hpp CLI/CLI.hpp stb/stb_image_write.h)
  if(NOT EXISTS ${WEB_HEADERS}/${need})
    message(FATAL_ERROR "missing ${need}: run scripts/deps.sh")
  endif()
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${WEB_HEADERS})

set(BULLET_INCLUDE_DIRS ${STILTS_WEB_DEPS}/include/bullet)
set(BULLET_LIBRARIES ${WEB_BULLET_LIB}/libBulletDynamics.a ${WEB_BULLET_LIB}/libBulletCollision.a
                     ${WEB_BULLET_LIB}/libLinearMath.a)

add_library(stilts_web_sdl2 INTERFACE)
target_include_directories(stilts_web_sdl2 SYSTEM INTERFACE ${STILTS_WEB_DEPS}/include/SDL2)
target_link_libraries(stilts_web_sdl2 INTERFACE ${STILTS_WEB_DEPS}/lib/libSDL2.a)
target_link_options(stilts_web_sdl2 INTERFACE -sUSE_SDL=0 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

add_library(stilts_web_imgui INTERFACE)
target_include_directories(stilts_web_imgui SYSTEM INTERFACE ${STILTS_WEB_DEPS}/include/imgui
                                                             ${STILTS_WEB_DEPS}/include/imgui/backends)
target_compile_definitions(stilts_web_imgui INTERFACE IMGUI_IMPL_OPENGL_ES3)
target_link_libraries(stilts_web_imgui INTERFACE ${STILTS_WEB_DEPS}/lib/libimgui.a)

# The PNG writer's code (the desktop links Debian's libstb).
file(WRITE ${CMAKE_BINARY_DIR}/web-stb.cpp
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n")
add_library(stilts_web_stb STATIC ${CMAKE_BINARY_DIR}/web-stb.cpp)
target_include_directories(stilts_web_stb SYSTEM PUBLIC ${WEB_HEADERS})
target_compile_options(stilts_web_stb PRIVATE -w)

# Google Benchmark for the WebAssembly benchmarks (web/bench.sh builds it).
set(STILTS_WEB_BENCHMARK "" CACHE PATH "Google Benchmark built by web/build-deps.sh --bench")
if(STILTS_WEB_BENCHMARK)
  add_library(benchmark::benchmark INTERFACE IMPORTED)
  target_include_directories(benchmark::benchmark SYSTEM INTERFACE ${STILTS_WEB_BENCHMARK}/include)
  target_link_libraries(benchmark::benchmark INTERFACE ${STILTS_WEB_BENCHMARK}/lib/libbenchmark.a)
endif()
