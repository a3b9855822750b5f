# cmake -DSOURCE=file -DTARGET=file -P copy_if_absent.cmake
if(NOT EXISTS "${TARGET}")
    get_filename_component(dir "${TARGET}" DIRECTORY)
    file(MAKE_DIRECTORY "${dir}")
    file(COPY_FILE "${SOURCE}" "${TARGET}")
    message(STATUS "Default settings file copied to ${TARGET}")
endif()
