# Install rules and packages. Linux: the X11 program as an xscreensaver hack, with
# its settings description, desktop entry and man page, packed as a .deb (the
# prefix /usr puts the files where Debian's xscreensaver looks). Windows: a ZIP of
# Spirelle.scr and a short text on installing it, and an NSIS installer beside it.
# `scripts/package` runs cpack in both build folders.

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

if(TARGET Spirelle)
    configure_file(${PACKAGING_DIR}/windows/INSTALL.txt ${CMAKE_BINARY_DIR}/INSTALL.txt @ONLY
                   NEWLINE_STYLE CRLF)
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
                    ${SETUP_SCRIPT}
            DEPENDS Spirelle ${SETUP_SCRIPT} ${SETUP_ICON}
            COMMENT "Making Spirelle-Setup.exe"
            VERBATIM)
        add_custom_target(Spirelle_Setup ALL DEPENDS ${SETUP_EXE})
    else()
        message(STATUS "makensis not found (Debian package nsis): no Spirelle-Setup.exe")
    endif()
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
        foreach(target spirelle spirelle_linux spirelle_core spirelle_platform)
            target_compile_options(${target} PRIVATE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
                                                     -fstack-protector-strong)
        endforeach()
    endif()
    set_target_properties(spirelle spirelle_linux spirelle_core spirelle_platform PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_options(spirelle PRIVATE -pie LINKER:-z,relro LINKER:-z,now)

    # What Debian wants of every package: the copyright and the changelog.
    configure_file(${PACKAGING_DIR}/linux/copyright.in ${CMAKE_BINARY_DIR}/doc/copyright @ONLY)
    configure_file(${PACKAGING_DIR}/linux/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
    install(FILES ${PACKAGING_DIR}/linux/spirelle.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)

    # Debian ships man pages compressed; man reads either form.
    configure_file(${PACKAGING_DIR}/linux/spirelle.6 ${CMAKE_BINARY_DIR}/man/spirelle.6 @ONLY)
    find_program(GZIP gzip REQUIRED)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/spirelle.6.gz
                       COMMAND ${GZIP} -9nkf ${CMAKE_BINARY_DIR}/man/spirelle.6
                       DEPENDS ${CMAKE_BINARY_DIR}/man/spirelle.6 VERBATIM)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
                       COMMAND ${GZIP} -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
                       DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
    add_custom_target(spirelle_man ALL DEPENDS ${CMAKE_BINARY_DIR}/man/spirelle.6.gz
                                               ${CMAKE_BINARY_DIR}/doc/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/man/spirelle.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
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
played on Linux.")
    include(CPack)
endif()
