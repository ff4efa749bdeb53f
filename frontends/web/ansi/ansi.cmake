# The page's preview of ANSI art: the interpreter and the picture in a web
# module of their own, qvxansi.js and qvxansi.wasm in the site; and the zip
# library of the panel's download (fflate, pinned by package-lock.json here),
# installed by npm ci into the build folder and copied into the site as
# fflate.js, never kept in the tree.
set(ANSI_WEB_DIR ${CMAKE_SOURCE_DIR}/frontends/web/ansi)
add_executable(qvxansi_web ${ANSI_WEB_DIR}/ansi_exports.cpp)
target_link_libraries(qvxansi_web PRIVATE qvx_ansi)
set_target_properties(qvxansi_web PROPERTIES
  OUTPUT_NAME qvxansi
  SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${SITE_DIR})
target_link_options(qvxansi_web PRIVATE
  -sMODULARIZE -sEXPORT_NAME=createQvxAnsi
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH
  "-sEXPORTED_RUNTIME_METHODS=['HEAPU8','UTF8ToString']"
  "-sEXPORTED_FUNCTIONS=['_malloc','_free']")

find_program(NPM npm REQUIRED)
set(NPM_DIR ${CMAKE_BINARY_DIR}/npm)
add_custom_command(
  OUTPUT ${SITE_DIR}/fflate.js
  COMMAND ${CMAKE_COMMAND} -E make_directory ${NPM_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${ANSI_WEB_DIR}/package.json ${ANSI_WEB_DIR}/package-lock.json ${NPM_DIR}
  COMMAND ${NPM} ci --prefix ${NPM_DIR} --no-audit --no-fund --ignore-scripts
  COMMAND ${CMAKE_COMMAND} -E copy ${NPM_DIR}/node_modules/fflate/umd/index.js ${SITE_DIR}/fflate.js
  DEPENDS ${ANSI_WEB_DIR}/package.json ${ANSI_WEB_DIR}/package-lock.json
  COMMENT "Installing the zip library (npm ci)")
add_custom_target(ansi_site ALL DEPENDS ${SITE_DIR}/fflate.js qvxansi_web)
