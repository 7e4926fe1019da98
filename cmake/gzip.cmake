# cmake -DGZIP=PROGRAM -DIN=FILE -DOUT=FILE -P gzip.cmake: compresses a file
# as Debian wants its manual pages and changelogs, at the highest level and
# without the source's name and time stamp, so that every build makes the
# same bytes. OUT appears only when gzip ended well.
execute_process(COMMAND ${GZIP} -9n -c ${IN} OUTPUT_FILE ${OUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT}.part)
  message(FATAL_ERROR "gzip -9n ${IN} failed: ${status}")
endif()
file(RENAME ${OUT}.part ${OUT})
