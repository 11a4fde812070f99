# Run by `cmake --install`: writes the desktop entry with the installed executable's absolute
# path, so the menu starts the program even when <prefix>/bin is not on the session's PATH.
# Expects KL_DESKTOP_TEMPLATE, KL_DESKTOP_OUTPUT and KL_INSTALL_BINDIR; CMAKE_INSTALL_PREFIX is
# the prefix this installation was given.
if(IS_ABSOLUTE "${KL_INSTALL_BINDIR}")
    set(executable "${KL_INSTALL_BINDIR}/kestrelink")
else()
    set(executable "${CMAKE_INSTALL_PREFIX}/${KL_INSTALL_BINDIR}/kestrelink")
endif()
# The Exec key quotes the path: inside quotes a backslash, double quote, backquote and dollar
# sign take a backslash, and a percent sign is doubled; the key's own escaping then doubles
# every backslash.
string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" quoted "${executable}")
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(KL_DESKTOP_EXEC "\"${quoted}\"")
configure_file("${KL_DESKTOP_TEMPLATE}" "${KL_DESKTOP_OUTPUT}" @ONLY)
