# The sample project resource: the project file from resources/SampleProject and short clips that the build
# renders with the ffmpeg command, so no media is kept in the repository. Lands in
# <build>/resources/SampleProject beside the executable.

set(SAMPLE_SOURCE ${PROJECT_SOURCE_DIR}/resources/SampleProject)
set(SAMPLE_OUT ${CMAKE_BINARY_DIR}/resources/SampleProject)
find_program(FFMPEG_COMMAND ffmpeg)

set(SAMPLE_OUTPUTS ${SAMPLE_OUT}/Sample.qvdorvik)
add_custom_command(OUTPUT ${SAMPLE_OUT}/Sample.qvdorvik
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_OUT}/media
  COMMAND ${CMAKE_COMMAND} -E copy ${SAMPLE_SOURCE}/Sample.qvdorvik ${SAMPLE_OUT}/Sample.qvdorvik
  DEPENDS ${SAMPLE_SOURCE}/Sample.qvdorvik
  VERBATIM)

if(FFMPEG_COMMAND)
  # name, video source, tone frequency
  set(SAMPLE_CLIPS
    "Harbour Wide.mp4|testsrc2=size=640x360:rate=25|220"
    "Market Close-Up.mp4|smptehdbars=size=640x360:rate=25|330"
    "Interview.mp4|testsrc=size=640x360:rate=25|440")
  foreach(entry ${SAMPLE_CLIPS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 video)
    list(GET parts 2 tone)
    add_custom_command(OUTPUT "${SAMPLE_OUT}/media/${name}"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_OUT}/media
      COMMAND ${FFMPEG_COMMAND} -y -hide_banner -loglevel error
              -f lavfi -i "${video}:duration=3" -f lavfi -i "sine=frequency=${tone}:duration=3"
              -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "${SAMPLE_OUT}/media/${name}"
      VERBATIM)
    list(APPEND SAMPLE_OUTPUTS "${SAMPLE_OUT}/media/${name}")
  endforeach()
else()
  message(WARNING "ffmpeg not found: the sample project is built without its clips")
endif()

add_custom_target(sample_project ALL DEPENDS ${SAMPLE_OUTPUTS})
