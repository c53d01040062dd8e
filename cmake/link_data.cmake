# Lays another build's installation data into this build's base directory as links, so
# a second build of the same sources (the sanitizer build) runs on the data once made.
#   cmake -DFROM=<base dir with data> -DTO=<this base dir> -DEXE=<executable name> -P link_data.cmake
if(NOT IS_DIRECTORY "${FROM}")
  message(FATAL_ERROR "CV_DATA_FROM: ${FROM} is no folder; build the data there first")
endif()
file(MAKE_DIRECTORY "${TO}")
file(GLOB entries RELATIVE "${FROM}" "${FROM}/*")
foreach(e ${entries})
  # The executable is this build's own.
  if(e STREQUAL EXE)
    continue()
  endif()
  if(NOT EXISTS "${TO}/${e}" AND NOT IS_SYMLINK "${TO}/${e}")
    file(CREATE_LINK "${FROM}/${e}" "${TO}/${e}" SYMBOLIC)
  endif()
endforeach()
