# The browser build (emcc). scripts/web.sh configures it with
#   -DCMAKE_TOOLCHAIN_FILE=<emscripten>/cmake/Modules/Platform/Emscripten.cmake -DLS_WEB_DEPS=<prefix>
# where <prefix> holds the libraries scripts/web-deps.sh built from Debian's sources. The
# targets below stand in for the desktop's find_package results, so the engine, the game and
# the program build unchanged. Two programs come out of it:
#   little-school.js      the command-line program for node (scripts and monkey, real files)
#   little-school-web.js  the game for a web page (app/WebMain.cpp; the page is web/index.html)
set(LS_WEB_DEPS "" CACHE PATH "Prefix of the libraries built by scripts/web-deps.sh")
if(NOT EXISTS "${LS_WEB_DEPS}/done")
  message(FATAL_ERROR "LS_WEB_DEPS (${LS_WEB_DEPS}) is not a finished scripts/web-deps.sh prefix")
endif()
set(LS_TESTS OFF CACHE BOOL "" FORCE)
set(LS_BENCH OFF CACHE BOOL "" FORCE)

# This libc++ has coroutines only under <experimental/coroutine>; cmake/web-include/coroutine
# brings them into std. Exceptions are off by default under emcc.
add_compile_options(-fexceptions -isystem ${CMAKE_SOURCE_DIR}/cmake/web-include)
add_link_options(-fexceptions)
# emcc's JavaScript optimiser needs acorn, which Debian keeps among its own node modules.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# nlohmann-json is header-only: the host's headers, without the rest of /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/web-include)
file(CREATE_LINK /usr/include/nlohmann ${CMAKE_BINARY_DIR}/web-include/nlohmann SYMBOLIC)

function(ls_web_lib target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(name ${ARGN})
    list(APPEND libs ${LS_WEB_DEPS}/lib/lib${name}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${LS_WEB_DEPS}/include
                                             INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()
ls_web_lib(SDL2::SDL2 SDL2)
ls_web_lib(SDL2_ttf::SDL2_ttf SDL2_ttf harfbuzz freetype png16 z)
ls_web_lib(SDL2_image::SDL2_image SDL2_image png16 z)
ls_web_lib(box2d::box2d box2d)
ls_web_lib(PNG::PNG png16 z)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/web-include)
# No SQLite (the store lives in the browser) and no threads (single-threaded stand-ins).
add_library(SQLite::SQLite3 INTERFACE IMPORTED GLOBAL)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# After app/ is known: the two programs.
function(ls_web_programs)
  set(common -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)
  # Node: the real file system, arguments and exit status as on the desktop; the module is
  # compiled at once (node 20 has a fetch() that cannot read files).
  target_link_options(little-school PRIVATE ${common} -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
    -sWASM_ASYNC_COMPILATION=0)
  add_executable(little-school-web ${CMAKE_SOURCE_DIR}/app/WebMain.cpp)
  target_link_libraries(little-school-web PRIVATE app_lib SDL2::SDL2)
  set_property(TARGET little-school-web APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
  # The page's data package needs the file system.
  target_link_options(little-school-web PRIVATE ${common} -sENVIRONMENT=web -sEXIT_RUNTIME=0
    --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js -sFORCE_FILESYSTEM=1 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
    "-sEXPORTED_RUNTIME_METHODS=['ccall','cwrap','UTF8ToString']")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL ls_web_programs)
