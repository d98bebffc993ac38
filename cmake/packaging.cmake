# Install rules and packages. Linux: the X11 program as an xscreensaver hack, with
# its settings description, desktop entry and man page, spirelle-tool and its man
# page, and the AppStream metainfo, packed as a .deb (the prefix /usr puts the files
# where Debian's xscreensaver looks). Windows: a ZIP of Spirelle.scr and a short text
# on installing it, and an NSIS installer beside it. `scripts/package` runs cpack in
# the build folders (`deb`, `win`, or what this machine can build).

set(PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

set(CPACK_PACKAGE_NAME spirelle)
set(CPACK_PACKAGE_VENDOR "Spirelle")
# The maintainers, as the project's commits name them.
set(SPIRELLE_MAINTAINER_NAME "Seed 7ab434de maintainers")
set(SPIRELLE_MAINTAINER "${SPIRELLE_MAINTAINER_NAME} <maintainers@users.noreply.c-seed-7ab434de.example>")
set(CPACK_PACKAGE_CONTACT "${SPIRELLE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Coloured rings that fly out of the centre on turning paths")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# The software centres' name for Spirelle (AppStream wants a reverse domain name).
# The project has no domain of its own yet: ".invalid" says so, and is never
# anyone else's. Keep it once chosen: the centres know a program by it.
set(SPIRELLE_APPSTREAM_ID invalid.spirelle.spirelle)
# The date of this version's entry in packaging/linux/changelog.in.
set(SPIRELLE_RELEASE_DATE 2026-12-20)

if(TARGET Spirelle)
    configure_file(${PACKAGING_DIR}/windows/INSTALL.txt ${CMAKE_BINARY_DIR}/INSTALL.txt @ONLY
                   NEWLINE_STYLE CRLF)
    # The help page the installer puts beside Spirelle.scr; the dialog's link opens it
    # when the build names no home page.
    configure_file(${PACKAGING_DIR}/windows/Spirelle.html.in ${CMAKE_BINARY_DIR}/Spirelle.html
                   @ONLY NEWLINE_STYLE CRLF)
    install(TARGETS Spirelle RUNTIME DESTINATION .)
    install(FILES ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)

    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME Spirelle-${PROJECT_VERSION}-win64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
    include(CPack)

    # Spirelle-Setup.exe beside the ZIP, made with every build once makensis (NSIS) is
    # there; without it the build goes on and scripts/package says what is missing.
    find_program(MAKENSIS makensis)
    if(MAKENSIS)
        set(SETUP_EXE ${CPACK_PACKAGE_DIRECTORY}/Spirelle-Setup.exe)
        set(SETUP_SCRIPT ${PACKAGING_DIR}/windows/Spirelle.nsi)
        set(SETUP_ICON ${CMAKE_SOURCE_DIR}/resources/art/spirelle.ico)
        # The picture of the welcome and finish pages (resources/make_artwork.py).
        set(SETUP_ART ${CMAKE_SOURCE_DIR}/resources/art/setup_side.bmp)
        # The version resource takes four numbers.
        set(SETUP_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
        if(NOT "${PROJECT_VERSION_PATCH}" STREQUAL "")
            set(SETUP_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
        endif()
        if(NOT "${PROJECT_VERSION_TWEAK}" STREQUAL "")
            set(SETUP_VERSION4 "${PROJECT_VERSION}")
        endif()
        # -WX: a warning of makensis fails the build.
        add_custom_command(
            OUTPUT ${SETUP_EXE}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CPACK_PACKAGE_DIRECTORY}
            COMMAND ${MAKENSIS} -V2 -WX -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION}
                    -DVERSION4=${SETUP_VERSION4} -DPUBLISHER=${CPACK_PACKAGE_VENDOR}
                    -DSCR=$<TARGET_FILE:Spirelle> -DICON=${SETUP_ICON} -DOUTFILE=${SETUP_EXE}
                    -DHELP=${CMAKE_BINARY_DIR}/Spirelle.html -DHOME_URL=${SPIRELLE_HOME_URL}
                    -DART=${SETUP_ART} ${SETUP_SCRIPT}
            DEPENDS Spirelle ${SETUP_SCRIPT} ${SETUP_ICON} ${SETUP_ART}
                    ${CMAKE_BINARY_DIR}/Spirelle.html
            COMMENT "Making Spirelle-Setup.exe"
            VERBATIM)
        add_custom_target(Spirelle_Setup ALL DEPENDS ${SETUP_EXE})
    else()
        message(STATUS "makensis not found (Debian package nsis): no Spirelle-Setup.exe")
    endif()
elseif(TARGET spirelle AND NOT TARGET spirelle-tool)
    # The package holds the tool beside the program (SPIRELLE_TOOL).
    message(STATUS "SPIRELLE_TOOL is off: no Debian package")
elseif(TARGET spirelle)
    include(GNUInstallDirs)
    set(HACK_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

    install(TARGETS spirelle RUNTIME DESTINATION ${HACK_DIR})
    # On the PATH too, for a run by hand: a relative link into the hack folder.
    file(RELATIVE_PATH BIN_TO_HACK /${CMAKE_INSTALL_BINDIR} /${HACK_DIR}/spirelle)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/bin-link)
    file(CREATE_LINK ${BIN_TO_HACK} ${CMAKE_BINARY_DIR}/bin-link/spirelle SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/bin-link/spirelle DESTINATION ${CMAKE_INSTALL_BINDIR})

    # A program in a package is built hardened: checked buffers where the size
    # is known, a guarded stack, every relocation bound at start and then
    # read-only. (The sanitizer builds check more than these, and fortified
    # functions are only checked in an optimised build.)
    if(NOT SPIRELLE_SANITIZE AND NOT SPIRELLE_FUZZ AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
        foreach(target spirelle spirelle-tool spirelle_linux spirelle_core spirelle_platform)
            target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                                                     -fstack-protector-strong)
        endforeach()
    endif()
    set_target_properties(spirelle spirelle-tool spirelle_linux spirelle_core spirelle_platform
                          PROPERTIES POSITION_INDEPENDENT_CODE ON)
    foreach(program spirelle spirelle-tool)
        target_link_options(${program} PRIVATE -pie LINKER:-z,relro LINKER:-z,now)
    endforeach()
    # The tool that tells a user how the saver reads their settings file.
    install(TARGETS spirelle-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    # What Debian wants of every package: the copyright and the changelog.
    configure_file(${PACKAGING_DIR}/linux/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
    configure_file(${PACKAGING_DIR}/linux/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
    install(FILES ${PACKAGING_DIR}/linux/spirelle.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

    # Debian ships man pages compressed; man reads either form.
    configure_file(${PACKAGING_DIR}/linux/spirelle.6 ${CMAKE_BINARY_DIR}/man/spirelle.6 @ONLY)
    configure_file(${PACKAGING_DIR}/linux/spirelle-tool.1 ${CMAKE_BINARY_DIR}/man/spirelle-tool.1
                   @ONLY)
    find_program(GZIP gzip REQUIRED)
    set(COMPRESSED)
    foreach(file man/spirelle.6 man/spirelle-tool.1 doc/changelog)
        add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
                           COMMAND ${GZIP} -9nkf ${CMAKE_BINARY_DIR}/${file}
                           DEPENDS ${CMAKE_BINARY_DIR}/${file} VERBATIM)
        list(APPEND COMPRESSED ${CMAKE_BINARY_DIR}/${file}.gz)
    endforeach()
    add_custom_target(spirelle_man ALL DEPENDS ${COMPRESSED})
    install(FILES ${CMAKE_BINARY_DIR}/man/spirelle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
    install(FILES ${CMAKE_BINARY_DIR}/man/spirelle-tool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # Where software centres look for the programs they list.
    set(METAINFO ${CMAKE_BINARY_DIR}/metainfo/${SPIRELLE_APPSTREAM_ID}.metainfo.xml)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DIN=${PACKAGING_DIR}/linux/spirelle.metainfo.xml.in
                -DOUT=${METAINFO} -DID=${SPIRELLE_APPSTREAM_ID} -DVERSION=${PROJECT_VERSION}
                -DDATE=${SPIRELLE_RELEASE_DATE} -DDEVELOPER=${SPIRELLE_MAINTAINER_NAME}
                -DHOME_URL=${SPIRELLE_HOME_URL} -P ${CMAKE_SOURCE_DIR}/cmake/metainfo.cmake
        COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PACKAGING_DIR}/linux/spirelle.metainfo.xml.in ${CMAKE_SOURCE_DIR}/cmake/metainfo.cmake)
    install(FILES ${METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/spirelle)

    # The desktop entry names the program by its full path, which is known only
    # at install time (cmake --install --prefix, and cpack's /usr).
    install(CODE "
        set(SPIRELLE_HACK \"\${CMAKE_INSTALL_PREFIX}/${HACK_DIR}/spirelle\")
        configure_file(\"${PACKAGING_DIR}/linux/spirelle.desktop.in\"
                       \"${CMAKE_BINARY_DIR}/desktop/spirelle.desktop\" @ONLY)
        file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications/screensavers\"
             TYPE FILE FILES \"${CMAKE_BINARY_DIR}/desktop/spirelle.desktop\")
    ")

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION x11)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # dpkg-shlibdeps names every library the program links (libx11-6, libxext6,
    # the C and C++ run-time, libpng when linked), each with its least version.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver")
    if(SPIRELLE_HOME_URL)
        set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SPIRELLE_HOME_URL}")
    endif()
    set(CPACK_STRIP_FILES ON)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PACKAGING_DIR}/linux/postinst)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
    set(CPACK_PACKAGE_DESCRIPTION
        "Spirelle draws rings that are born near the centre of the screen and fly
outward on turning paths; nothing is erased, so each ring leaves a tube of
widening circles. It runs as a hack of xscreensaver (each user
lists it with spirelle --add-to-xscreensaver), of mate-screensaver and of
xsecurelock, or as a program in a window of its own (spirelle), with the same
settings file and the same frames as the Windows screen saver. Music is not
played on Linux. spirelle-tool prints the settings as the saver reads them,
and draws its frames to a PNG file.")
    include(CPack)
endif()
