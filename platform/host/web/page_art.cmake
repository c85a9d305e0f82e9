# The page's pictures, made from the show itself: one frame of the native
# program's headless run as the VGA shows it, turned by ffmpeg into the
# preview that a shared link shows and the icons.
#   cmake -DNATIVE_INTRO=... -DFFMPEG=... -DOUT_DIR=... -P page_art.cmake
#
# The frame is the landscape under the full moon, a few seconds into scene
# 1. The preview is that frame at 4:3, 1200x900, where each of the show's
# 80x50 pixels (9x8 of the VGA's) is a whole 15x18 block. The icons are the
# 32x32 of the show's pixels around the moon, one icon pixel each at 32, a
# whole block of them at 192 and 512, the nearest at 180 and averaged at 16.
cmake_minimum_required(VERSION 3.25)
set(frame_tick 3000)
set(moon_column 45)

set(frame ${OUT_DIR}/frame.png)
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(COMMAND ${NATIVE_INTRO} --headless --sound off --ticks ${frame_tick}
                        --screen-at ${frame_tick}:${frame}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "The native program could not write the frame at tick ${frame_tick}")
endif()

function(picture name filter)
  execute_process(COMMAND ${FFMPEG} -nostdin -loglevel error -y -i ${frame}
                          -vf "format=rgb24,${filter}" -pix_fmt rgb24 ${OUT_DIR}/${name}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ffmpeg could not make ${name}")
  endif()
endfunction()

picture(preview.png "scale=1200:900:flags=neighbor")
math(EXPR moon_x "${moon_column} * 9")
set(moon "crop=288:256:${moon_x}:0")
picture(icon-16.png "${moon},scale=16:16:flags=area")
foreach(size 32 180 192 512)
  picture(icon-${size}.png "${moon},scale=32:32:flags=neighbor,scale=${size}:${size}:flags=neighbor")
endforeach()
