# The Windows release: dist/Velmora-<version>-win32.zip (or -win64.zip) with
# the deliverables exactly as this tree built and tested them, a read-me for
# Windows users, and an SDK for programs that call Grayscale.dll: its header,
# its module definition, and import libraries for MinGW-w64 (the one this
# build links with) and for Microsoft's linker (made from the definition by
# llvm-dlltool in the short import format that Microsoft's lib writes).
#   cmake --build --preset win32 --target windows_archive
if(VELMORA_DELIVERABLES_FROM)
    return()
endif()

find_program(VELMORA_LLVM_DLLTOOL llvm-dlltool REQUIRED)

if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(VELMORA_ARCHIVE_BITS 32)
    # The definition names the stdcall symbol ConvertToGray@12, which
    # Grayscale.h's callers refer to; -k imports it as the undecorated name the
    # DLL exports.
    set(msvcImportLibraryOptions -m i386 -k)
else()
    set(VELMORA_ARCHIVE_BITS 64)
    set(msvcImportLibraryOptions -m i386:x86-64)
endif()

set(archiveName Velmora-${PROJECT_VERSION}-win${VELMORA_ARCHIVE_BITS})
set(archive ${PROJECT_SOURCE_DIR}/dist/${archiveName}.zip)
set(staging ${CMAKE_BINARY_DIR}/archive/${archiveName})
set(readme ${CMAKE_BINARY_DIR}/archive/README.txt)
set(definition ${PROJECT_BINARY_DIR}/library/Grayscale.def)

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${readme} @ONLY NEWLINE_STYLE CRLF)

add_custom_command(
    OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${staging}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${staging}/sdk/include ${staging}/sdk/lib
                                               ${PROJECT_SOURCE_DIR}/dist
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:sorvel> $<TARGET_FILE:grayscale> $<TARGET_FILE:Grayscale>
                                     ${readme} ${staging}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/library/include/Grayscale.h ${staging}/sdk/include
    COMMAND ${CMAKE_COMMAND} -E copy ${definition} $<TARGET_LINKER_FILE:Grayscale> ${staging}/sdk/lib
    COMMAND ${VELMORA_LLVM_DLLTOOL} ${msvcImportLibraryOptions} -d ${definition} -l ${staging}/sdk/lib/Grayscale.lib
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${CMAKE_COMMAND} -E chdir ${staging}
            ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip
            sorvel.exe grayscale.exe Grayscale.dll README.txt sdk
    DEPENDS sorvel grayscale Grayscale ${readme} ${definition} ${PROJECT_SOURCE_DIR}/library/include/Grayscale.h
    COMMENT "Windows archive dist/${archiveName}.zip"
    VERBATIM)
add_custom_target(windows_archive DEPENDS ${archive})
