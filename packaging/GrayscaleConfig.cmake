# find_package(Grayscale) gives Grayscale::Grayscale: libGrayscale with the
# include folder of Grayscale.h. Found relative to this file, wherever the
# installation was put.
include(${CMAKE_CURRENT_LIST_DIR}/GrayscaleTargets.cmake)
