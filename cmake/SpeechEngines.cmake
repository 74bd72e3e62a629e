# The speech engines, from the cache that scripts/setup fills (scripts/third-party): whisper.cpp and ggml as
# static libraries built there once, in Release and without sanitizers (a prebuilt third-party library,
# like ONNX Runtime; rebuilding it per build folder would cost minutes of every clean CI run), and ONNX
# Runtime's prebuilt shared library with its C/C++ headers. Only the speech layer links them.

execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/third-party paths
                OUTPUT_VARIABLE _dorvik_third_party RESULT_VARIABLE _dorvik_third_party_status
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _dorvik_third_party_status EQUAL 0)
  message(FATAL_ERROR "scripts/third-party paths failed")
endif()
string(REPLACE "\n" ";" _dorvik_third_party "${_dorvik_third_party}")
foreach(line ${_dorvik_third_party})
  string(REGEX MATCH "^([A-Z_]+)=(.*)$" _ "${line}")
  set(DORVIK_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()
# Whatever the setup changes there must reconfigure: a rebuilt whisper.cpp lands in a new folder.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/third_party/pins ${PROJECT_SOURCE_DIR}/scripts/third-party)

if(NOT EXISTS "${DORVIK_WHISPER_PREFIX}/.built" OR NOT EXISTS "${DORVIK_ONNXRUNTIME_PREFIX}/lib/libonnxruntime.so.1")
  message(FATAL_ERROR "The speech engines are not in the cache (${DORVIK_WHISPER_PREFIX}, "
                      "${DORVIK_ONNXRUNTIME_PREFIX}): run scripts/setup first")
endif()

find_package(Threads REQUIRED)

# ggml registers its CPU backend from libggml; both rest on libggml-base. The CPU backend runs its threads
# with GCC's OpenMP runtime (libgomp), named directly so that the clang builds of scripts/fuzz link it too.
add_library(dorvik_ggml_base STATIC IMPORTED)
set_target_properties(dorvik_ggml_base PROPERTIES
  IMPORTED_LOCATION ${DORVIK_WHISPER_PREFIX}/lib/libggml-base.a
  INTERFACE_LINK_LIBRARIES "Threads::Threads;m")
add_library(dorvik_ggml_cpu STATIC IMPORTED)
set_target_properties(dorvik_ggml_cpu PROPERTIES
  IMPORTED_LOCATION ${DORVIK_WHISPER_PREFIX}/lib/libggml-cpu.a
  INTERFACE_LINK_LIBRARIES "dorvik_ggml_base;gomp")
add_library(dorvik_ggml STATIC IMPORTED)
set_target_properties(dorvik_ggml PROPERTIES
  IMPORTED_LOCATION ${DORVIK_WHISPER_PREFIX}/lib/libggml.a
  INTERFACE_LINK_LIBRARIES "dorvik_ggml_cpu;dorvik_ggml_base;${CMAKE_DL_LIBS}")
add_library(dorvik_whisper STATIC IMPORTED)
set_target_properties(dorvik_whisper PROPERTIES
  IMPORTED_LOCATION ${DORVIK_WHISPER_PREFIX}/lib/libwhisper.a
  INTERFACE_INCLUDE_DIRECTORIES ${DORVIK_WHISPER_PREFIX}/include
  INTERFACE_LINK_LIBRARIES dorvik_ggml)

# Linked by its SONAME, which the setup made beside the library; the build tree's RPATH finds it.
add_library(dorvik_onnxruntime SHARED IMPORTED)
set_target_properties(dorvik_onnxruntime PROPERTIES
  IMPORTED_LOCATION ${DORVIK_ONNXRUNTIME_PREFIX}/lib/libonnxruntime.so.1
  IMPORTED_SONAME libonnxruntime.so.1
  INTERFACE_INCLUDE_DIRECTORIES ${DORVIK_ONNXRUNTIME_PREFIX}/include)

# The layer links these privately: their headers stay inside src/speech.
set(DORVIK_PRIVATE_PACKAGES_speech dorvik_whisper dorvik_onnxruntime)
