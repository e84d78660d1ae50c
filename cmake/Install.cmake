# What `cmake --install build/native --prefix P` puts under P, and the Debian
# package CPack makes of the same files:
#   bin/sorvel, its man page and a desktop entry that starts it from a menu;
#   lib/<multiarch>/libGrayscale.so.1 (and the libGrayscale.so link to build
#   against), include/Grayscale.h, a CMake package (find_package(Grayscale)
#   gives Grayscale::Grayscale) and a pkg-config file (grayscale), both
#   relocatable: they find the library relative to where they lie.
#   cmake --build --preset native --target package   # dist/velmora_<version>_amd64.deb

# Debian's multiarch library folder under any prefix, not only under /usr.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(cmakePackageDir ${CMAKE_INSTALL_LIBDIR}/cmake/Grayscale)
set(docDir ${CMAKE_INSTALL_DATAROOTDIR}/doc/velmora)

install(TARGETS sorvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/sorvel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaging}/sorvel.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${packaging}/copyright DESTINATION ${docDir})

install(TARGETS Grayscale EXPORT GrayscaleTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/library/include/Grayscale.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT GrayscaleTargets NAMESPACE Grayscale:: DESTINATION ${cmakePackageDir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/GrayscaleConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${packaging}/GrayscaleConfig.cmake ${CMAKE_BINARY_DIR}/GrayscaleConfigVersion.cmake
        DESTINATION ${cmakePackageDir})

file(RELATIVE_PATH VELMORA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VELMORA_PC_TO_PREFIX "${VELMORA_PC_TO_PREFIX}")
configure_file(${packaging}/grayscale.pc.in ${CMAKE_BINARY_DIR}/grayscale.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/grayscale.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Debian package.
set(VELMORA_MAINTAINER "Velmora developers <velmora@example.org>" CACHE STRING
    "Maintainer of the Debian package: name <address>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMORA_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
file(READ ${packaging}/description CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${packaging}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian's rules for the files themselves: a compressed man page, a changelog.
configure_file(${packaging}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
set(VELMORA_PACKAGE_DOC_DIR ${docDir})
set(VELMORA_PACKAGE_MAN_DIR ${CMAKE_INSTALL_MANDIR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/DebianFiles.cmake.in ${CMAKE_BINARY_DIR}/DebianFiles.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/DebianFiles.cmake)
include(CPack)
