# The sample project resource: the project file from resources/SampleProject and short clips that the build
# renders with the ffmpeg command, with their thumbnails, so no media is kept in the repository. Lands in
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
  # name, video source, tone frequency, clip id. Each clip's list thumbnail is the frame an import would take
  # (a tenth into the clip, at most 480 × 270) in the project's cache folder, where the project file's
  # thumbnailPath points.
  set(SAMPLE_CACHE ${SAMPLE_OUT}/.qvdorvik-cache)
  set(SAMPLE_CLIPS
    "Harbour Wide.mp4|testsrc2=size=640x360:rate=25|220|A1B2C3D4-0001-4000-8000-000000000001"
    "Market Close-Up.mp4|smptehdbars=size=640x360:rate=25|330|A1B2C3D4-0002-4000-8000-000000000002"
    "Interview.mp4|testsrc=size=640x360:rate=25|440|A1B2C3D4-0003-4000-8000-000000000003")
  foreach(entry ${SAMPLE_CLIPS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 video)
    list(GET parts 2 tone)
    list(GET parts 3 id)
    add_custom_command(OUTPUT "${SAMPLE_OUT}/media/${name}"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_OUT}/media
      COMMAND ${FFMPEG_COMMAND} -y -hide_banner -loglevel error
              -f lavfi -i "${video}:duration=3" -f lavfi -i "sine=frequency=${tone}:duration=3"
              -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "${SAMPLE_OUT}/media/${name}"
      VERBATIM)
    add_custom_command(OUTPUT "${SAMPLE_CACHE}/thumbnails/${id}.jpg"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_CACHE}/thumbnails
      COMMAND ${FFMPEG_COMMAND} -y -hide_banner -loglevel error -ss 0.3 -i "${SAMPLE_OUT}/media/${name}"
              -frames:v 1 -vf "scale=480:270:force_original_aspect_ratio=decrease" -q:v 3
              "${SAMPLE_CACHE}/thumbnails/${id}.jpg"
      DEPENDS "${SAMPLE_OUT}/media/${name}"
      VERBATIM)
    list(APPEND SAMPLE_OUTPUTS "${SAMPLE_OUT}/media/${name}" "${SAMPLE_CACHE}/thumbnails/${id}.jpg")
  endforeach()
  # clip file, in point, subclip id: the frame at the subclip's in point, at most 320 × 180, as the
  # subclip editor makes it.
  set(SAMPLE_SUBCLIPS "Interview.mp4|0.5|B1B2C3D4-0003-4000-8000-000000000031")
  foreach(entry ${SAMPLE_SUBCLIPS})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 at)
    list(GET parts 2 id)
    add_custom_command(OUTPUT "${SAMPLE_CACHE}/subclip-thumbs/${id}.jpg"
      COMMAND ${CMAKE_COMMAND} -E make_directory ${SAMPLE_CACHE}/subclip-thumbs
      COMMAND ${FFMPEG_COMMAND} -y -hide_banner -loglevel error -ss ${at} -i "${SAMPLE_OUT}/media/${name}"
              -frames:v 1 -vf "scale=320:180:force_original_aspect_ratio=decrease" -q:v 4
              "${SAMPLE_CACHE}/subclip-thumbs/${id}.jpg"
      DEPENDS "${SAMPLE_OUT}/media/${name}"
      VERBATIM)
    list(APPEND SAMPLE_OUTPUTS "${SAMPLE_CACHE}/subclip-thumbs/${id}.jpg")
  endforeach()
else()
  message(WARNING "ffmpeg not found: the sample project is built without its clips")
endif()

add_custom_target(sample_project ALL DEPENDS ${SAMPLE_OUTPUTS})
