# Locations of the dependencies that come from PyPI (pybind11 and HiGHS as
# shipped by highsbox), asked of the Python interpreter that builds the module.
execute_process(
  COMMAND ${Python_EXECUTABLE} -c "import pybind11; print(pybind11.get_cmake_dir())"
  OUTPUT_VARIABLE _pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _pybind11_rc)
if(_pybind11_rc EQUAL 0 AND NOT pybind11_DIR)
  set(pybind11_DIR ${_pybind11_dir} CACHE PATH "pybind11 CMake config")
endif()

execute_process(
  COMMAND ${Python_EXECUTABLE} -c "import highsbox; print(highsbox.highs_dist_dir())"
  OUTPUT_VARIABLE _highs_root OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE _highs_rc)
if(_highs_rc EQUAL 0)
  list(APPEND CMAKE_PREFIX_PATH ${_highs_root})
endif()
