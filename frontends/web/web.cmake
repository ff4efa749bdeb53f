# The program in a web page: the same program, platform and sound library
# compiled to WebAssembly by emscripten, with the browser front-end, into
# ${CMAKE_BINARY_DIR}/site: index.html, the page's scripts, qvxapp.js and
# qvxapp.wasm, and zedov.RAD (QVX_SONG, built by the native radtool; make web
# copies it into from-native/) beside them.

set(QVX_SONG ${CMAKE_BINARY_DIR}/from-native/zedov.RAD CACHE FILEPATH "The module put beside the page as zedov.RAD")

set(WEB_DIR ${CMAKE_SOURCE_DIR}/frontends/web)
set(SITE_DIR ${CMAKE_BINARY_DIR}/site)
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS ${WEB_DIR}/*.cpp)
file(GLOB WEB_PAGE_FILES CONFIGURE_DEPENDS ${WEB_DIR}/site/*)

add_executable(qvxapp_web ${WEB_SOURCES})
target_link_libraries(qvxapp_web PRIVATE qvx_app qvx_sound qvx_picture qvx_host)
set_target_properties(qvxapp_web PROPERTIES
  OUTPUT_NAME qvxapp
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR})
# Asyncify turns the program's waits into returns to the browser's event
# loop: qvx_host_sleep unwinds the stack and rewinds it when the sleep ends.
# The page creates an instance per run (MODULARIZE) and starts main itself
# after the user's gesture (INVOKE_RUN=0).
target_link_options(qvxapp_web PRIVATE
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=['qvx_host_sleep','qvx_host_halt','qvx_host_showing']"
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE -sEXPORT_NAME=createQvx
  -sINVOKE_RUN=0
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH
  -sTOTAL_STACK=1048576
  "-sEXPORTED_RUNTIME_METHODS=['FS','callMain','HEAPU8','HEAPF32','HEAPU32','HEAPF64','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free']"
  --js-library ${WEB_DIR}/library_qvx.js)
set_property(TARGET qvxapp_web APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/library_qvx.js)

# The sound in the audio worklet: the sound library's live renderer alone,
# a standalone WebAssembly module (no JavaScript glue: the worklet
# instantiates it itself) whose memory never grows, so the worklet's views
# of it stay valid.
add_executable(qvxapp_audio ${WEB_DIR}/worklet/sound_worklet.cpp)
target_link_libraries(qvxapp_audio PRIVATE qvx_sound)
target_compile_options(qvxapp_audio PRIVATE ${QVX_CONVERSION_WARNINGS})
set_target_properties(qvxapp_audio PROPERTIES
  OUTPUT_NAME qvxapp-audio
  SUFFIX .wasm
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR})
target_link_options(qvxapp_audio PRIVATE
  -sSTANDALONE_WASM --no-entry
  -sINITIAL_MEMORY=4194304 -sTOTAL_STACK=65536
  -sFILESYSTEM=0
  "-sEXPORTED_FUNCTIONS=['_qvx_worklet_start','_qvx_worklet_batch','_qvx_worklet_take','_qvx_worklet_render','_qvx_worklet_stream_sample','_qvx_worklet_offset','_qvx_worklet_warm_up']")

# The page's own files, and the module.
set(SITE_COPIES)
foreach(f ${WEB_PAGE_FILES})
  get_filename_component(name ${f} NAME)
  add_custom_command(OUTPUT ${SITE_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${SITE_DIR}/${name}
    DEPENDS ${f})
  list(APPEND SITE_COPIES ${SITE_DIR}/${name})
endforeach()
if(EXISTS ${QVX_SONG})
  add_custom_command(OUTPUT ${SITE_DIR}/zedov.RAD
    COMMAND ${CMAKE_COMMAND} -E copy ${QVX_SONG} ${SITE_DIR}/zedov.RAD
    DEPENDS ${QVX_SONG})
  list(APPEND SITE_COPIES ${SITE_DIR}/zedov.RAD)
endif()
add_custom_target(site ALL DEPENDS ${SITE_COPIES} qvxapp_web qvxapp_audio)
include(${WEB_DIR}/ansi/ansi.cmake)
