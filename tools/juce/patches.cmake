# Our changes to the framework, as patch files against the JUCE version they were made for.
#
# Each folder under tools/juce/patches/ is named after a JUCE module and holds the patches for
# it (applied in name order, paths relative to the module's folder). The configure copies
# such a module into the build folder, applies its patches there and points the module's
# targets at the copy; the installed JUCE stays as it is. A patch that does not apply, or a
# JUCE of another version, stops the configure: a build that quietly went on without one of
# these changes would bring back the fault it mends.
#
#   juce_gui_basics           a still window's display timer rests (a plug-in window that shows
#                             nothing new wakes the message thread once a second, not 100 times)
#   juce_audio_plugin_client  the VST3 edit controller tells the host of restored parameter values
#                             after the host's setComponentState call has returned (a host that
#                             holds a lock around that call, which its restartComponent takes too,
#                             froze)
#
# Included from the top CMakeLists.txt after find_package(JUCE). Also runs as a script, for
# the test that a patch which no longer applies stops the configure:
#   cmake -DMODULE=<folder> -DCOPY=<folder> -DPATCHES=<a;b> -P tools/juce/patches.cmake

set(HOLLOWTIDE_JUCE_PATCHED_VERSION 7.0.5)

# Copies the module at `module` to `copy` and applies the patches there. Files the patches do
# not touch keep their time stamps; a patched file is written only when its text changed, so
# configuring again compiles nothing anew.
function(hollowtide_patch_module module copy)
    set(patches ${ARGN})
    find_program(HOLLOWTIDE_PATCH_PROGRAM patch)
    if(NOT HOLLOWTIDE_PATCH_PROGRAM)
        message(FATAL_ERROR "The 'patch' program is needed to apply our changes to JUCE (Debian package patch)")
    endif()

    # A pristine copy to patch, beside the copy the build uses.
    get_filename_component(name "${copy}" NAME)
    get_filename_component(parent "${copy}" DIRECTORY)
    set(staging "${parent}/.pristine/${name}")
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${module}/" DESTINATION "${staging}")

    set(patched_files "")
    foreach(patch IN LISTS patches)
        execute_process(
            COMMAND "${HOLLOWTIDE_PATCH_PROGRAM}" --binary --batch --forward --fuzz=0 --no-backup-if-mismatch
                    --reject-file=- -p1 -d "${staging}" -i "${patch}"
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "The patch ${patch} does not apply to ${module}. It was made for "
                                "JUCE ${HOLLOWTIDE_JUCE_PATCHED_VERSION}; make it anew for this JUCE.\n${output}")
        endif()
        file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ b/")
        foreach(line IN LISTS targets)
            string(REGEX REPLACE "^\\+\\+\\+ b/([^\t\r]*).*" "\\1" file "${line}")
            list(APPEND patched_files "${file}")
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES patched_files)

    set(excluded "")
    foreach(file IN LISTS patched_files)
        get_filename_component(file_name "${file}" NAME)
        list(APPEND excluded PATTERN "${file_name}" EXCLUDE)
    endforeach()
    file(COPY "${module}/" DESTINATION "${copy}" ${excluded})
    foreach(file IN LISTS patched_files)
        configure_file("${staging}/${file}" "${copy}/${file}" COPYONLY)
    endforeach()
    file(REMOVE_RECURSE "${parent}/.pristine")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
    hollowtide_patch_module("${MODULE}" "${COPY}" ${PATCHES})
    return()
endif()

# Points the interface sources of the targets at the copy.
function(hollowtide_use_module_copy module copy)
    foreach(target IN LISTS ARGN)
        get_target_property(sources ${target} INTERFACE_SOURCES)
        if(NOT sources)
            continue()
        endif()
        set(copied_sources "")
        foreach(source IN LISTS sources)
            string(REPLACE "${module}/" "${copy}/" source "${source}")
            list(APPEND copied_sources "${source}")
        endforeach()
        set_target_properties(${target} PROPERTIES INTERFACE_SOURCES "${copied_sources}")
    endforeach()
endfunction()

function(hollowtide_patch_juce)
    if(NOT JUCE_VERSION VERSION_EQUAL HOLLOWTIDE_JUCE_PATCHED_VERSION)
        message(FATAL_ERROR "Our patches to JUCE (tools/juce/patches) were made for JUCE "
                            "${HOLLOWTIDE_JUCE_PATCHED_VERSION}, and this is JUCE ${JUCE_VERSION}: "
                            "make them anew for it, or drop the ones it no longer needs.")
    endif()

    file(GLOB modules LIST_DIRECTORIES true "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/patches/*")
    foreach(patch_folder IN LISTS modules)
        get_filename_component(name "${patch_folder}" NAME)
        file(GLOB patches "${patch_folder}/*.patch")
        list(SORT patches)
        set(module "${JUCE_MODULES_DIR}/${name}")
        set(copy "${CMAKE_BINARY_DIR}/juce_modules/${name}")
        hollowtide_patch_module("${module}" "${copy}" ${patches})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

        # The module's own target, and the plug-in client's per-format targets.
        set(targets "")
        foreach(target ${name} ${name}_VST3 ${name}_LV2 ${name}_Standalone ${name}_utils)
            if(TARGET ${target})
                list(APPEND targets ${target})
            endif()
        endforeach()
        hollowtide_use_module_copy("${module}" "${copy}" ${targets})
        list(LENGTH patches count)
        message(STATUS "JUCE's ${name} from ${copy}, with ${count} patch(es) of ours")
    endforeach()
endfunction()

hollowtide_patch_juce()
