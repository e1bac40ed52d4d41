# Fails when a file of src/core includes an engine header other than the
# environment's (engine/env.h) and the support contact
# (engine/support_contact.h): core reaches the engine only through them.
#     cmake -DSOURCE_DIR=<repository> -P cmake/CoreLayer.cmake
file(GLOB core_files ${SOURCE_DIR}/src/core/*.h ${SOURCE_DIR}/src/core/*.cpp)
set(offending)
foreach(file IN LISTS core_files)
  file(STRINGS ${file} includes REGEX "^#include \"engine/")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "\"engine/(env|support_contact)\\.h\"")
      get_filename_component(name ${file} NAME)
      list(APPEND offending "${name}: ${line}")
    endif()
  endforeach()
endforeach()
if(offending)
  list(JOIN offending "\n  " listed)
  message(FATAL_ERROR "core includes engine headers beyond env.h and support_contact.h:\n  ${listed}")
endif()
