# The Debian package: `cpack -G DEB` in the build folder makes inkveil_<version>_<arch>.deb,
# installable with `apt-get install ./inkveil_*.deb`. Library dependencies come from
# dpkg-shlibdeps; the programs the package runs or reads, which it cannot see, are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME inkveil)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Inkveil")
set(CPACK_PACKAGE_CONTACT "Inkveil developers <inkveil@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "removes sensitive information from PDF documents by painting over it")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Inkveil turns every page of a PDF document or an image into pixels, burns the\n\
strokes painted over what must go into those pixels, and writes the document\n\
back as pixels only: no text, fonts or metadata of the source survive, and\n\
nothing under a stroke can be recovered. It finds words and personal\n\
identifiers (ЕГН, IBAN, e-mail, phone and card numbers) in the text layer or\n\
by OCR and burns boxes over them. The command-line tool inkveil-cli does the\n\
same in scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Ghostscript renders the PDF pages with the fonts it substitutes; Qt's Bulgarian texts, its
# SVG image plugin (the icons) and Tesseract's language data are read at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ghostscript, fonts-urw-base35, qt6-translations-l10n, libqt6svg6, tesseract-ocr-bul, tesseract-ocr-eng, hunspell-bg")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
