# Writes the desktop entry when it is installed, so that its command and book directory are
# where this install puts them (the package's /usr, or any --prefix), not the prefix the build
# was configured with. Run by install(CODE) with TEMPLATE, STAGING, BINDIR and DATADIR set.
# Each install writes its own copy under STAGING: installs of one build to several prefixes
# may run at once.

# An absolute directory as this install places it.
function(zorabel_installed_path directory result)
  if(IS_ABSOLUTE "${directory}")
    set(${result} "${directory}" PARENT_SCOPE)
  else()
    set(${result} "${CMAKE_INSTALL_PREFIX}/${directory}" PARENT_SCOPE)
  endif()
endfunction()

# One argument of an Exec line: quoted when it holds a character the entry reserves, with the
# quoting's own escapes, then the value's escapes for a backslash and a field code's %.
function(zorabel_exec_argument argument result)
  if(argument MATCHES "[\n\r]")
    message(FATAL_ERROR "the install path '${argument}' holds a line break: no desktop entry "
      "can start it")
  endif()
  if(argument MATCHES "[] \t\"'\\\\<>~|&;$*?#()`[]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  string(REPLACE "\\" "\\\\" argument "${argument}")
  string(REPLACE "%" "%%" argument "${argument}")
  set(${result} "${argument}" PARENT_SCOPE)
endfunction()

zorabel_installed_path("${BINDIR}" bin)
zorabel_installed_path("${DATADIR}" data)
zorabel_exec_argument("${bin}/zorabel" ZORABEL_COMMAND)
zorabel_exec_argument("${data}/zorabel" ZORABEL_BOOK_DIRECTORY)
string(RANDOM LENGTH 16 staged)
set(staged "${STAGING}/${staged}")
configure_file("${TEMPLATE}" "${staged}/zorabel.desktop" @ONLY)
file(INSTALL DESTINATION "${data}/applications" TYPE FILE FILES "${staged}/zorabel.desktop")
file(REMOVE_RECURSE "${staged}")
