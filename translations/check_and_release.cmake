# Refreshes a copy of a .ts file against its folders' sources, fails when any
# text there lacks a finished translation, and builds the .qm from the copy.
# Arguments: LUPDATE, LRELEASE, TS, QM, FOLDERS ("|"-separated), ROOT (the
# include root, so that a class is named with its namespaces), WORK.
get_filename_component(name ${TS} NAME)
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/${name})
if(EXISTS ${TS})
  file(COPY_FILE ${TS} ${copy})
else()
  file(REMOVE ${copy})
endif()
string(REPLACE "|" ";" folders "${FOLDERS}")
execute_process(
  COMMAND ${LUPDATE} -silent -locations none -no-obsolete -extensions cpp,h -I ${ROOT}
          -source-language zh_CN -target-language en ${folders} -ts ${copy}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed on ${name}:\n${out}${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "lupdate complains about the sources of ${name}:\n${err}")
endif()
file(READ ${copy} text)
string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*(<[a-z]+>[^<]*</[a-z]+>[ \n]*)*<translation type=\"unfinished\"" missing "${text}")
list(LENGTH missing count)
if(count GREATER 0)
  string(REGEX REPLACE "[ \n]*<translation type=\"unfinished\"" "" missing "${missing}")
  string(REPLACE ";" "\n  " listed "${missing}")
  message(FATAL_ERROR "${count} text(s) of ${name} have no finished English translation "
                      "(run lupdate on the folders into translations/en/${name} and translate them):\n  ${listed}")
endif()
execute_process(COMMAND ${LRELEASE} -silent ${copy} -qm ${QM} RESULT_VARIABLE status
                ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lrelease failed on ${name}: ${err}")
endif()
