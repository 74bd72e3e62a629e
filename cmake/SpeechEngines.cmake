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

# Stand-in speaker-labelling nets with the real models' inputs and outputs, written into the build tree by
# scripts/make-speaker-test-models.py under Debian's python (python3-onnx, which scripts/setup installs):
# <build>/speaker-test-models/<variant>. dorvik_speaker_test_models gives `target` the small nets
# (…/standard and …/five-classes), dorvik_speaker_full_size_models the random-weight nets of the real sizes
# (…/full-size); either way `target` gets their folder as DORVIK_SPEAKER_TEST_MODELS and is built after them.
function(_dorvik_speaker_models target name)
  set(folder ${PROJECT_BINARY_DIR}/speaker-test-models)
  if(NOT TARGET ${name})
    find_program(DORVIK_DEBIAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
    set(script ${PROJECT_SOURCE_DIR}/scripts/make-speaker-test-models.py)
    set(outputs)
    foreach(variant ${ARGN})
      set(files ${folder}/${variant}/segmentation-community-1.onnx ${folder}/${variant}/embedding_model.onnx)
      list(APPEND outputs ${files})
      add_custom_command(OUTPUT ${files}
                         COMMAND ${DORVIK_DEBIAN_PYTHON} ${script} ${folder}/${variant} --variant ${variant}
                         DEPENDS ${script}
                         COMMENT "Writing the ${variant} stand-in speaker nets")
    endforeach()
    add_custom_target(${name} DEPENDS ${outputs})
  endif()
  add_dependencies(${target} ${name})
  target_compile_definitions(${target} PRIVATE DORVIK_SPEAKER_TEST_MODELS="${folder}")
endfunction()

function(dorvik_speaker_test_models target)
  _dorvik_speaker_models(${target} dorvik_speaker_test_models standard five-classes)
endfunction()

function(dorvik_speaker_full_size_models target)
  _dorvik_speaker_models(${target} dorvik_speaker_full_size_models full-size)
endfunction()
