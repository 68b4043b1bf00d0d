# Copies data/ beside the executable. The settings files (*converter.ini) are the user's own
# once the program has run, so an existing one is never replaced by a rebuild.
# Usage: cmake -DSRC=<data> -DDST=<bin> -P CopyData.cmake
file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*)
foreach(f ${files})
    get_filename_component(dir ${DST}/${f} DIRECTORY)
    if(f MATCHES "converter\\.ini$" AND EXISTS ${DST}/${f})
        continue()
    endif()
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${SRC}/${f} ${DST}/${f} ONLY_IF_DIFFERENT)
endforeach()
