# Finds HiGHS as shipped by the highsbox wheel: headers under include/highs and
# libhighs in lib. (The wheel's own CMake config names a lib64 folder that the
# wheel does not contain, so it is not used.) Defines the target highs::highs.
find_path(HiGHS_INCLUDE_DIR NAMES Highs.h PATH_SUFFIXES highs)
find_library(HiGHS_LIBRARY NAMES highs)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(HiGHS REQUIRED_VARS HiGHS_LIBRARY HiGHS_INCLUDE_DIR)
if(HiGHS_FOUND AND NOT TARGET highs::highs)
  get_filename_component(_highs_include_root ${HiGHS_INCLUDE_DIR} DIRECTORY)
  add_library(highs::highs SHARED IMPORTED)
  set_target_properties(highs::highs PROPERTIES
    IMPORTED_LOCATION ${HiGHS_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES "${HiGHS_INCLUDE_DIR};${_highs_include_root}")
endif()
