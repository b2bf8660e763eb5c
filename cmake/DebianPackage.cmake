# What a Linux installation holds beyond the programs (manual pages, AppStream metadata, the
# copyright and changelog), and the Debian package CPack makes of it: `make package`.

include(GNUInstallDirs)

# Directories in the package are 0755 whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Manual pages and the changelog are installed compressed, without a time stamp in the gzip
# header, so the same sources give the same package.
find_program(ONDREL_GZIP gzip REQUIRED)
set(ondrel_compressed)
foreach(source packaging/ondrel.1 packaging/ondrel-render.1 packaging/debian/changelog)
    get_filename_component(name ${source} NAME)
    set(output ${PROJECT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
        COMMAND ${ONDREL_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${output}
        DEPENDS ${PROJECT_SOURCE_DIR}/${source}
        VERBATIM)
    list(APPEND ondrel_compressed ${output})
endforeach()
add_custom_target(ondrel_compressed_docs ALL DEPENDS ${ondrel_compressed})

set(ondrel_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/ondrel)
install(FILES ${PROJECT_BINARY_DIR}/packaging/ondrel.1.gz
              ${PROJECT_BINARY_DIR}/packaging/ondrel-render.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/org.ondrel.ondrel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${ondrel_doc_dir})
# A native package's changelog is changelog.gz.
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${ondrel_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ondrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Ondrel developers <maintainers@ondrel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "desktop audio monitor: level meters, spectrum analyzer, spectrogram")
# The summary above is the synopsis; this is the extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Ondrel shows the sound server's input live in one small window with no
controls of its own, meant to be left running on the desktop: a decibel
lamp meter, two VU needles, a spectrum analyzer in three grains with peak
hold and nine colour styles, a scrolling spectrogram and an oscilloscope.
A right click chooses the view; an options window sets the gain, the
redraw rate, the sine window and how levels fall back. Where the desktop
has a compositor, its black background shows as glass.
.
The package also holds ondrel-render, which draws any view of a WAV
recording into PNG pictures without a display or a sound server.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Native Wayland needs Qt's Wayland platform plugin; recording needs a PulseAudio server, which
# PipeWire's PulseAudio service also is; the Japanese texts of the menu and the options window
# need a Japanese font (the options window's controls are measured for IPA P Gothic). Desktops
# without some of these are rare but real (a remote X session only rendering with
# ondrel-render), so none is a hard dependency.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-wayland, pulseaudio | pipewire-pulse, fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
