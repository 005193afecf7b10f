# JUCE 7.0.5's Linux windows each run a timer at the display's refresh rate (100 Hz where
# the X server tells none, as Xvfb does), for as long as the window exists, that hands out
# the repaints gathered since its last tick. With nothing to repaint it still wakes the
# message thread 60 to 100 times a second: about 1 % of a core here for a plug-in window
# that shows nothing new, more than everything else an idle editor does.
#
# Every target of this build therefore compiles JUCE's GUI module from a copy in the build
# folder in which that timer rests (ticks once a second) while the window has nothing to
# paint and nobody waits for the display, and takes up the display's rate again at the next
# repaint (an expose from the X server included), which it hands out at its next tick as
# before. Only the window's source file differs from the installed module: four
# insertions, each after the one statement that a pattern of the names it uses finds. A
# JUCE whose source does not have those statements is used as it is, with a warning.
#
# Included from the top CMakeLists.txt after find_package(JUCE).

function(hollowtide_rest_juce_display_timer)
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT TARGET juce_gui_basics)
        return()
    endif()

    set(module "${JUCE_MODULES_DIR}/juce_gui_basics")
    set(copy "${CMAKE_BINARY_DIR}/juce_modules/juce_gui_basics")
    set(window_source "native/juce_linux_Windowing.cpp")
    file(READ "${module}/${window_source}" text)

    # Each insertion: a pattern for the statement it follows (by the names it uses), and what
    # follows that statement.
    set(after_1 "regionsNeedingRepaint\\.add \\([^\n]*\n[ ]*}\n")
    set(insert_1 [[

        bool hasWorkPending() const
        {
            return ! regionsNeedingRepaint.isEmpty()
                || XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) > 0;
        }
]])
    set(after_2 "repainter->repaint \\(area\\.getIntersection[^\n]*\n")
    set(insert_2 [[

        // (Hollowtide) Something to paint: the display timer takes up its rate again.
        if (isDisplayTimerResting())
            updateVBlankTimer();
]])
    set(after_3 "repainter->dispatchDeferredRepaints\\(\\);\n")
    set(insert_3 [[

        restDisplayTimerWhileIdle();
]])
    set(after_4 "LinuxVBlankManager vBlankManager[^\n]*\n")
    set(insert_4 [[

    // (Hollowtide) While the window has nothing to paint and no one listens for the display,
    // the display timer ticks once a second: enough to notice a listener that came meanwhile
    // and to let the repaint image go. A repaint brings its rate back at once.
    static constexpr int restingDisplayTimerMs = 1000;

    bool isDisplayTimerResting() const noexcept
    {
        return vBlankManager.getTimerInterval() == restingDisplayTimerMs;
    }

    void restDisplayTimerWhileIdle()
    {
        const auto idle = vBlankListeners.isEmpty() && (repainter == nullptr || ! repainter->hasWorkPending());

        if (idle && ! isDisplayTimerResting())
            vBlankManager.startTimer (restingDisplayTimerMs);
        else if (! idle && isDisplayTimerResting())
            updateVBlankTimer();
    }
]])

    foreach(i 1 2 3 4)
        # Found, and found once only.
        string(REGEX MATCH "${after_${i}}" found "${text}")
        set(first -1)
        set(last -2)
        if(NOT found STREQUAL "")
            string(FIND "${text}" "${found}" first)
            string(FIND "${text}" "${found}" last REVERSE)
        endif()
        if(NOT first EQUAL last)
            message(WARNING "JUCE's Linux window source is not the one expected: its display timer keeps "
                            "running while idle (${module}/${window_source})")
            return()
        endif()
        string(REPLACE "${found}" "${found}${insert_${i}}" text "${text}")
    endforeach()

    # The module as installed, but for the window's source, which is written only when it
    # changes (so that a new configure run does not compile the module again).
    file(COPY "${module}/" DESTINATION "${copy}" PATTERN "juce_linux_Windowing.cpp" EXCLUDE)
    set(old "")
    if(EXISTS "${copy}/${window_source}")
        file(READ "${copy}/${window_source}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${copy}/${window_source}" "${text}")
    endif()

    get_target_property(sources juce_gui_basics INTERFACE_SOURCES)
    set(copied_sources "")
    foreach(source IN LISTS sources)
        string(REPLACE "${module}/" "${copy}/" source "${source}")
        list(APPEND copied_sources "${source}")
    endforeach()
    set_target_properties(juce_gui_basics PROPERTIES INTERFACE_SOURCES "${copied_sources}")
    message(STATUS "JUCE's GUI module from ${copy}: the Linux display timer rests while idle")
endfunction()

hollowtide_rest_juce_display_timer()
