# Run by `cmake --install`: the desktop entry that starts the installed program.
set(exe "${CMAKE_INSTALL_PREFIX}/bin/little-school")
# Inside a quoted Exec argument \, ", ` and $ are escaped with a backslash, and every backslash
# is doubled once more as the file's own escape; % is doubled (field codes).
string(REPLACE "\\" "\\\\\\\\" exe "${exe}")
string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" exe "${exe}")
string(REPLACE "%" "%%" exe "${exe}")
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/little-school.desktop")
message(STATUS "Installing: ${entry}")
file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Version=1.0
Name=Little School
GenericName=Pretend-play school
Comment=A pretend-play school for small children: every touch answers
Exec=\"${exe}\"
Icon=little-school
Terminal=false
Categories=Game;KidsGame;Education;
Keywords=school;children;kids;pretend;
StartupNotify=true
")
