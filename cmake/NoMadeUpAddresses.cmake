# cmake -DFOLDER=<bin folder> -P NoMadeUpAddresses.cmake
# The product has no web site or mail address: no program or library built may
# carry a made-up address ("something.example", "example.com") to show a user.
# grep reads the programs' bytes: file(STRINGS) took half a minute on the
# sanitizer build's bin folder, grep a second.
file(GLOB entries "${FOLDER}/*")
set(built "")
foreach(path IN LISTS entries)
  if(NOT IS_DIRECTORY "${path}")
    list(APPEND built "${path}")
  endif()
endforeach()
list(LENGTH built checked)
if(checked EQUAL 0)
  message(FATAL_ERROR "nothing built in ${FOLDER}")
endif()
set(address "[A-Za-z0-9-]\\.example([^A-Za-z0-9_]|$)|example\\.(com|org|net)")
# Each hit is shown with the printable text around it, as a user would see it.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C grep -a -o -H -E "[[:print:]]*(${address})[[:print:]]*" ${built}
  RESULT_VARIABLE status OUTPUT_VARIABLE hits ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "made-up addresses in the built programs:\n${hits}")
elseif(NOT status EQUAL 1)
  message(FATAL_ERROR "grep could not read the built programs (${status}): ${errors}")
endif()
message(STATUS "${checked} built files carry no made-up address")
