# Part of the install (packaging/CMakeLists.txt): notes each folder of J2P_INSTALL_FOLDERS, and
# each folder above it up to the prefix, that does not exist yet, in the build folder beside the
# install's list of files and named like it (install_folders.txt, or for one component
# install_folders_COMPONENT.txt). The record keeps what earlier installs noted, so that installing
# twice still lets the uninstall remove what the first install made. A staged install (DESTDIR set, as for a package) is not
# noted: nothing is uninstalled from there.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
endif()
if(CMAKE_INSTALL_COMPONENT)
    set(record "${J2P_BUILD_DIR}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
else()
    set(record "${J2P_BUILD_DIR}/install_folders.txt")
endif()
set(made "")
if(EXISTS "${record}")
    file(STRINGS "${record}" made)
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
    file(WRITE "${record}" "${text}\n")
endif()
