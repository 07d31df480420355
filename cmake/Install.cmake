# `cmake --install build/release [--prefix DIR]`: the program, and the data it loads (scenes,
# pictures, sounds) in share/little-school beside it, where the program looks first
# (bin/../share/little-school); the menu entry and icon go where desktops look for them. The
# prefix is the user's own (~/.local) unless one is given: a game for one child's account needs
# no root. Message catalogues, when there are any, belong in share/locale.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Where cmake --install puts the game" FORCE)
endif()
install(TARGETS little-school RUNTIME DESTINATION bin)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/scenes" "${CMAKE_SOURCE_DIR}/assets" DESTINATION share/little-school)
install(FILES "${CMAKE_SOURCE_DIR}/assets/pictures/icon.png"
        DESTINATION share/icons/hicolor/256x256/apps RENAME little-school.png)
# The entry names the installed program by its full path, known only when installing.
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake")
