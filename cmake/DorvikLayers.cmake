# The layer libraries. Sources are collected by folder so that a new file needs no edit here;
# a layer never links a layer above it.

function(dorvik_layer name)
  cmake_parse_arguments(L "" "" "SOURCES;LINK" ${ARGN})
  if(L_SOURCES)
    add_library(${name} STATIC ${L_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_LINK})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_LINK})
  endif()
endfunction()

set(SRC ${PROJECT_SOURCE_DIR}/src)

# Qt-free helpers the model needs.
file(GLOB_RECURSE BASE_SOURCES CONFIGURE_DEPENDS ${SRC}/platform/base/*.cpp)
dorvik_layer(dorvik_base SOURCES ${BASE_SOURCES}
  LINK ICU::uc ICU::i18n fmt::fmt OpenSSL::Crypto)

# The document model: C++ and Boost.JSON only, no Qt.
file(GLOB_RECURSE MODEL_SOURCES CONFIGURE_DEPENDS ${SRC}/model/*.cpp)
dorvik_layer(dorvik_model SOURCES ${MODEL_SOURCES} LINK dorvik_base Boost::json)

# Qt and FFmpeg stand-ins for platform services.
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS ${SRC}/platform/*.cpp ${SRC}/platform/*.h)
list(FILTER PLATFORM_SOURCES EXCLUDE REGEX "/platform/base/")
dorvik_layer(dorvik_platform SOURCES ${PLATFORM_SOURCES}
  LINK dorvik_model Qt6::Core Qt6::Gui Qt6::Concurrent Qt6::Network Qt6::DBus QCoro6::Core
       PkgConfig::FFMPEG OpenSSL::Crypto)
target_compile_definitions(dorvik_platform PUBLIC
  DORVIK_VERSION="${PROJECT_VERSION}"
  DORVIK_UPDATE_PUBLIC_KEY="${DORVIK_UPDATE_PUBLIC_KEY}"
  DORVIK_UPDATE_FEED_URL="${DORVIK_UPDATE_FEED_URL}")

# Store, engines and view models: everything outside platform/model that is not a widget.
set(CORE_DIRS store app color review import export handoff speech reframe transcript_ui output_ui workspace)
set(CORE_SOURCES)
set(WIDGET_SOURCES)
foreach(dir ${CORE_DIRS})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${SRC}/${dir}/*.cpp ${SRC}/${dir}/*.h)
  foreach(f ${found})
    if(f MATCHES "/views/")
      list(APPEND WIDGET_SOURCES ${f})
    elseif(NOT f STREQUAL "${SRC}/app/main.cpp")
      list(APPEND CORE_SOURCES ${f})
    endif()
  endforeach()
endforeach()
dorvik_layer(dorvik_core SOURCES ${CORE_SOURCES} LINK dorvik_platform Qt6::Multimedia)

dorvik_layer(dorvik_widgets SOURCES ${WIDGET_SOURCES} LINK dorvik_core Qt6::Widgets)

# Compiled resources go straight into every executable that links the core (the application and the
# tests), so that the linker never drops their static registration from an archive.
file(GLOB_RECURSE RESOURCE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*.qrc)
if(RESOURCE_FILES)
  add_library(dorvik_resources OBJECT ${RESOURCE_FILES})
  target_link_libraries(dorvik_resources PRIVATE Qt6::Core)
  target_sources(dorvik_core INTERFACE $<TARGET_OBJECTS:dorvik_resources>)
endif()
add_executable(quivane-dorvik ${SRC}/app/main.cpp)
target_link_libraries(quivane-dorvik PRIVATE dorvik_widgets)
