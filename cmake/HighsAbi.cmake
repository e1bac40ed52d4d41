# The highsbox wheel's libhighs is built with the pre-C++11 std::string ABI.
# Sources that talk to the Highs class are named *_highs.cpp and compiled with
# that ABI; they keep std::string out of the functions they offer the rest of
# the code, which is built with the default ABI.
function(zentrivox_mark_highs_sources)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "_highs\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_DEFINITIONS _GLIBCXX_USE_CXX11_ABI=0)
    endif()
  endforeach()
endfunction()
