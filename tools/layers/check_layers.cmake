# The layers, checked at build time: each folder's sources include only
# the folders below it (a header is named from the top of the tree,
# "platform/pc/vga.h"), so a wrong-way include (a device including a
# front-end, the platform including the host) fails the build with its
# file and line.
#   cmake -DROOT=<tree> [-DSTAMP=<file>] -P check_layers.cmake
#
#   app/ input/ music/     the program        -> platform
#   platform/              the emulated PC    -> itself only
#   text/ cli/             code page 437 and UTF-8; the command line
#   host/                  keys, paste, presenter, sound attach, the end
#                                             -> platform, text
#   frontends/             terminal, window, page
#                                             -> app, host, platform, text, cli, music, input
#   tools/                 radtool, pngdiff   -> anything but the tests
# tests/, fuzz/ and bench/ may include anything.
set(allowed_app app input music platform)
set(allowed_input input platform)
set(allowed_music music platform)
set(allowed_platform platform)
set(allowed_text text)
set(allowed_cli cli)
set(allowed_host host platform text)
set(allowed_frontends frontends app host platform text cli music input)
set(allowed_tools tools frontends app host platform text cli music input)
set(layers app input music platform text cli host frontends tools)
set(folders ${layers} tests fuzz bench)

if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT is the source tree to check")
endif()
set(faults "")
foreach(layer ${layers})
  file(GLOB_RECURSE sources "${ROOT}/${layer}/*.h" "${ROOT}/${layer}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(target ${CMAKE_MATCH_1})
        list(FIND folders ${target} known)
        list(FIND allowed_${layer} ${target} ok)
        if(known GREATER -1 AND ok EQUAL -1)
          file(RELATIVE_PATH name "${ROOT}" "${source}")
          string(STRIP "${line}" line)
          string(JOIN " " may ${allowed_${layer}})
          list(APPEND faults "${name}: ${line}: ${layer}/ may include only ${may}")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  string(JOIN "\n" report ${faults})
  message(FATAL_ERROR "Includes against the layers:\n${report}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
