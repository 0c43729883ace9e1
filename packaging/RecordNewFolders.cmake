# Part of the install (packaging/CMakeLists.txt): notes in J2P_FOLDER_RECORD each folder of
# J2P_INSTALL_FOLDERS, and each folder above it up to the prefix, that does not exist yet. The
# record keeps what earlier installs noted, so that installing twice still lets the uninstall
# remove what the first install made. A staged install (DESTDIR set, as for a package) is not
# noted: nothing is uninstalled from there.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
set(made "")
if(EXISTS "${J2P_FOLDER_RECORD}")
    file(STRINGS "${J2P_FOLDER_RECORD}" made)
endif()
foreach(folder IN LISTS J2P_INSTALL_FOLDERS)
    set(dir "${CMAKE_INSTALL_PREFIX}/${folder}")
    while(NOT IS_DIRECTORY "${dir}" AND NOT dir STREQUAL "/")
        list(APPEND made "${dir}")
        get_filename_component(dir "${dir}" DIRECTORY)
    endwhile()
endforeach()
if(made)
    list(REMOVE_DUPLICATES made)
    list(JOIN made "\n" text)
    file(WRITE "${J2P_FOLDER_RECORD}" "${text}\n")
endif()
