# Builds one Vardex package: wixl over vardex.wxs, then msibuild for what wixl's schema lacks.
# Run as cmake -P with WIXL, MSIBUILD, WXS, OUTPUT, ARCH (x64 or x86), VERSION and FILES, the
# files it packs (each packed under its name here, as vardex.wxs names it).
if(ARCH STREQUAL "x64")
    set(win64 yes)
    set(system_dir System64Folder)
    set(settings_attributes 400)
else()
    set(win64 no)
    set(system_dir SystemFolder)
    set(settings_attributes 144)
endif()

# wixl finds sources only by names relative to where it runs.
set(staging ${OUTPUT}.files)
file(REMOVE_RECURSE ${staging})
file(MAKE_DIRECTORY ${staging})
string(REPLACE "|" ";" FILES "${FILES}")
foreach(packed ${FILES})
    file(COPY ${packed} DESTINATION ${staging})
endforeach()
execute_process(
    COMMAND ${WIXL} -a ${ARCH} -D Win64=${win64} -D Version=${VERSION} -o ${OUTPUT}.tmp ${WXS}
    WORKING_DIRECTORY ${staging}
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUTPUT}.tmp)
    message(FATAL_ERROR "wixl could not build ${OUTPUT}")
endif()

# Attributes: 256 64-bit where wixl set it, 16 permanent, 128 never overwritten; a Registry value
# "#%" is REG_EXPAND_SZ (wixl writes the "#" doubled, a plain string); custom action type 34 runs
# a command line from a directory, plus 1024 deferred, 2048 as the system, 64 its exit code
# ignored.
execute_process(
    COMMAND ${MSIBUILD} ${OUTPUT}.tmp
            -q "UPDATE Component SET Attributes = ${settings_attributes} WHERE Component = 'Settings'"
            -q "UPDATE Component SET Condition = 'ADMIN' WHERE Component = 'FirstAdmin'"
            -q "UPDATE Component SET Condition = 'LOCKATSTARTUP' WHERE Component = 'FirstLockAtStartup'"
            -q "UPDATE Registry SET Value = '#%[INSTALLDIR]VardexService.exe' WHERE Component_ = 'EventSource' AND Name = 'EventMessageFile'"
            -q "UPDATE CustomAction SET Type = 3170, Source = '${system_dir}' WHERE Action = 'EndCopies'"
            -q "UPDATE InstallExecuteSequence SET Sequence = 1401 WHERE Action = 'RemoveExistingProducts'"
    RESULT_VARIABLE failed)
if(failed)
    file(REMOVE ${OUTPUT}.tmp)
    message(FATAL_ERROR "msibuild could not finish ${OUTPUT}")
endif()
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
file(REMOVE_RECURSE ${staging})
